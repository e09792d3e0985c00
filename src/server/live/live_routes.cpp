/*
 * Handles the editor's requests by finding a tab, changing its live session where needed and
 * sending the page a short text event such as "live-cursor:12". A push stores the rendered page
 * and a session holding path and text; a detach drops the sessions of that path. Cursor,
 * navigation and selection requests leave the sessions alone and only pass events on. Tabs are
 * shared between requests, so their fields are reached through read, write, copy and set.
 */
#include "server/live/live_routes.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app_state/page_events.h"
#include "live_session/live_state.h"
#include "renderer/render_pipeline.h"
#include "server/bodies/edit_bodies.h"
#include "server/editor_api/edit_reply.h"
#include "server/settings/settings_reply.h"
#include "server/tab_lookup.h"
#include "server/typed_handler.h"
#include "strings/utf8.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSelectionCharacters = 8000;
constexpr std::string_view kOk = R"({"ok":true})";

// Push stores this form and detach compares with it, so two spellings of one file's path end up
// equal. When the path cannot be resolved, for instance because the file does not exist, the text
// as sent is used.
fs::path session_path(const std::string& sent) {
  std::error_code error;
  fs::path canonical = fs::canonical(sent, error);
  return error ? fs::path(sent) : canonical;
}

// Line 0 stands for the first line.
std::uint32_t at_least_one(std::uint32_t line) { return line == 0 ? 1 : line; }

// Asks for the switch by sending an event and does not change the current tab itself; with tabs
// turned off it does nothing.
void activate_tab_unless_current(AppState& state, const TabState& tab) {
  if (state.tabs_enabled && !is_current_tab(state, tab)) send_user_event(state, user_events::ActivateTabRemote{tab.id});
}

Response path_mismatch() { return edit_failure(409, "path mismatch"); }

Handler live_ping(std::shared_ptr<AppState> state) {
  return [state = std::move(state)](Request&&, Reply reply) {
    nlohmann::json files = nlohmann::json::array();
    state->tabs.read([&](const TabList& tabs) {
      for (const auto& tab : tabs) {
        // A tab without a file has an empty path and is left out of the list.
        if (auto path = tab->md_file->copy(); !path.empty()) files.push_back(path_text(path));
      }
    });
    reply(json_answer(200, {{"files", std::move(files)},
                            {"ok", true},
                            {"path", path_text(current_tab(*state)->md_file->copy())},
                            {"pid", ::getpid()},
                            {"version", "0.0.0"}}));
  };
}

Handler live_push_handler(std::shared_ptr<AppState> state) {
  return with_body<LivePushRequest>([state = std::move(state)](Request&&, LivePushRequest body, Reply reply) {
    const auto tab = tab_by_path(*state, body.path);
    if (!tab) {
      // A push for a document without a tab also ends the current tab's live session, before the
      // 409 goes out.
      current_tab(*state)->live.write([](std::shared_ptr<LiveState>& live) { live.reset(); });
      reply(path_mismatch());
      return;
    }
    // An editor may push on every keystroke or tick: the same text again costs one comparison.
    const bool unchanged = tab->live.read([&](const std::shared_ptr<LiveState>& live) {
      return live && live->content == body.content;
    });
    // Returns before the tab is activated, so repeated pushes of the same text neither switch tabs
    // nor send an event.
    if (unchanged) {
      reply(Response::json(200, R"({"ok":true,"unchanged":true})"));
      return;
    }
    activate_tab_unless_current(*state, *tab);
    // Rendering comes before any change to the tab's content, so a failure leaves the former page
    // and session in place.
    auto page = render_markdown_str(body.content);
    if (!page) {
      reply(edit_failure(500, "渲染失败: " + page.error()));
      return;
    }
    tab->html.set(std::move(*page));
    // Built outside the write below, because session_path goes to the disk. The text is moved only
    // here, after rendering has read it.
    auto session = std::make_shared<LiveState>(LiveState{session_path(body.path), std::move(body.content)});
    tab->live.write([&](std::shared_ptr<LiveState>& live) { live = std::move(session); });
    // Sent last, so a page that reacts to the event finds the new HTML and session already set.
    broadcast_event(*tab, "live-push");
    reply(Response::json(200, std::string(kOk)));
  });
}

Handler live_cursor_handler(std::shared_ptr<AppState> state) {
  return with_body<LiveCursorRequest>([state = std::move(state)](Request&&, LiveCursorRequest body, Reply reply) {
    const auto tab = tab_by_path(*state, body.path);
    if (!tab) {
      reply(path_mismatch());
      return;
    }
    activate_tab_unless_current(*state, *tab);
    broadcast_event(*tab, "live-cursor:" + std::to_string(at_least_one(body.line)));
    reply(Response::json(200, std::string(kOk)));
  });
}

// Uses no path: the event goes to whichever tab is current.
Handler live_nav_handler(std::shared_ptr<AppState> state) {
  return with_body<LiveNavRequest>([state = std::move(state)](Request&&, LiveNavRequest body, Reply reply) {
    broadcast_event(*current_tab(*state), "live-nav:" + std::to_string(at_least_one(body.line)));
    reply(Response::json(200, std::string(kOk)));
  });
}

// Goes through all tabs and ends each session whose stored path equals the one sent; other
// sessions stay. The answer is the same when none matched.
Handler live_detach_handler(std::shared_ptr<AppState> state) {
  return with_body<LiveDetachRequest>([state = std::move(state)](Request&&, LiveDetachRequest body, Reply reply) {
    const fs::path ended = session_path(body.path);
    state->tabs.read([&](const TabList& tabs) {
      for (const auto& tab : tabs) {
        tab->live.write([&](std::shared_ptr<LiveState>& live) {
          if (live && live->path == ended) live.reset();
        });
      }
    });
    reply(Response::json(200, std::string(kOk)));
  });
}

Handler live_select_handler(std::shared_ptr<AppState> state) {
  return with_body<LiveSelectRequest>([state = std::move(state)](Request&&, LiveSelectRequest body, Reply reply) {
    // Members written in this order: the plug-in reads "a", "b" and "t".
    nlohmann::ordered_json selection{{"a", at_least_one(body.line_start)}, {"b", body.line_end}, {"t", nullptr}};
    // Equal byte sizes mean that nothing was cut. A longer selection is not shortened: "t" stays
    // null and the page gets the lines alone.
    if (first_characters(body.text, kSelectionCharacters).size() == body.text.size()) selection["t"] = body.text;
    send_to_active_tab(*state, "live-select:" + selection.dump());
    reply(Response::json(200, std::string(kOk)));
  });
}

}  // namespace

void bind_live_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime) {
  router.bind("GET", "/_live/ping", live_ping(state));
  // A push renders the text, and finding a document's tab makes its path canonical: off the event loop.
  router.bind("POST", "/_live/push", on_blocking_pool(runtime, live_push_handler(state)));
  router.bind("POST", "/_live/cursor", on_blocking_pool(runtime, live_cursor_handler(state)));
  router.bind("POST", "/_live/detach", on_blocking_pool(runtime, live_detach_handler(state)));
  // These two neither resolve a path nor render, so they are bound without the blocking pool.
  router.bind("POST", "/_live/nav", live_nav_handler(state));
  router.bind("POST", "/_live/select", live_select_handler(state));
}

}  // namespace quelto
