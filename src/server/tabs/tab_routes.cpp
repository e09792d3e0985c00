/*
 * Lists this window's tabs as JSON and turns requests to open, activate or scroll into user
 * events. The handlers look up tabs and check paths themselves but leave changes to whoever
 * receives the events, so a 200 means that the request was posted, not that it is finished.
 * Opening goes through path resolution, a search of the open tabs and then the claim, and stops at
 * the first step that settles the answer.
 */
#include "server/tabs/tab_routes.h"

#include <nlohmann/json.hpp>

#include <system_error>

#include "app_state/tab_color_names.h"
#include "app_state/tab_queries.h"
#include "config/verbatim_path.h"
#include "i18n/i18n.h"
#include "server/bodies/tab_document_bodies.h"
#include "server/typed_handler.h"
#include "util/path_kind.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Response answer(unsigned status, const Json& body) { return Response::json(status, body.dump()); }

// Builds one row of the list. The path is copied once, so blank, file and title agree even if the
// tab's document changes meanwhile; a tab without a document gets the translated new-tab title.
Json tab_object(const TabState& tab, std::uint64_t current) {
  const fs::path document = tab.md_file->copy();
  const bool blank = document.empty();
  // stem() keeps a name whose only dot leads it (".notes") and ".." whole.
  const std::string title = blank ? tr_plain("tabs.newTab") : document.stem().string();
  // A colour without a name is sent as null, so the key is present in every row.
  const auto color = tab_color_name(tab.color);
  return {{"active", tab.id == current},
          {"color", color ? Json(std::string(*color)) : Json(nullptr)},
          {"editing", tab.editing.load()},
          {"file", document.string()},
          {"id", tab.id},
          {"loading", tab.page_loading.load()},
          {"locked", tab.locked.load()},
          {"newtab", blank},
          {"title", title}};
}

// Resolves links and relative parts so that two spellings of a file lead to the same tab.
// canonical fails for a path that does not exist; the text is then used as given, and the caller's
// is_file check decides.
fs::path resolved_or_given(const std::string& text) {
  std::error_code error;
  const fs::path canonical = fs::canonical(fs::path(text), error);
  return error ? fs::path(text) : simplify_verbatim_path(canonical);
}

// The tab already showing the document is brought forward, and scrolled when a line is given.
void post_activate(AppState& state, std::uint64_t tab, std::optional<std::uint32_t> line) {
  // Activation is posted before the scroll, so the tab is asked to the front first.
  send_user_event(state, user_events::ActivateTabRemote{tab});
  if (line) send_user_event(state, user_events::LocateTabRemote{.tab = tab, .line = *line});
}

}  // namespace

Handler list_tabs(std::shared_ptr<AppState> state) {
  return [state = std::move(state)](Request&&, Reply reply) {
    // Works on a copy of the list, so tabs opened or closed during the loop do not disturb it.
    const TabList tabs = state->tabs.copy();
    const std::uint64_t current = tabs.empty() ? 0 : current_tab(*state)->id;
    Json rows = Json::array();
    // The current tab is looked up after the list was copied and may be missing from it. "active"
    // is then null, so it does not name an id that has no row; an empty list gives null too.
    bool current_listed = false;
    for (const auto& tab : tabs) {
      rows.push_back(tab_object(*tab, current));
      current_listed = current_listed || tab->id == current;
    }
    reply(answer(200, {{"active", current_listed ? Json(current) : Json(nullptr)},
                       {"tabs", std::move(rows)},
                       {"tabs_enabled", state->tabs_enabled}}));
  };
}

Handler tabs_open_handler(std::shared_ptr<AppState> state, ClaimDocument claim) {
  return with_body<TabPathBody>([state = std::move(state), claim = std::move(claim)](Request&&, TabPathBody body,
                                                                                     Reply reply) {
    if (!state->tabs_enabled) return reply(answer(400, {{"error", "tabs disabled"}, {"ok", false}}));
    const fs::path path = resolved_or_given(body.path);
    if (!is_file(path)) return reply(answer(404, {{"error", "not a file"}, {"ok", false}}));
    // Looked up before the claim: a document already shown here is brought forward without being
    // claimed again.
    if (const auto shown = tab_by_path(*state, path)) {
      post_activate(*state, shown->id, body.line);
      return reply(answer(200, {{"activated", true}, {"id", shown->id}, {"ok", true}}));
    }
    // The claim comes before the open event, so a document held by another process is answered
    // with 409 and nothing is posted.
    if (!claim(path)) return reply(answer(409, {{"error", "locked by another instance"}, {"ok", false}}));
    send_user_event(*state, user_events::OpenPathRemote{path});
    // The new tab has no id yet, so the line is addressed by path, and it is posted after the open
    // event that creates the tab.
    if (body.line) send_user_event(*state, user_events::LocatePathRemote{.path = path, .line = *body.line});
    reply(answer(200, {{"ok", true}, {"opened", true}}));
  });
}

Handler tabs_activate_handler(std::shared_ptr<AppState> state) {
  return with_body<TabPathBody>([state = std::move(state)](Request&&, TabPathBody body, Reply reply) {
    // The path is looked up as sent, without the resolving step of the open route.
    const auto shown = tab_by_path(*state, fs::path(body.path));
    if (!shown) return reply(answer(404, {{"ok", false}}));
    post_activate(*state, shown->id, body.line);
    reply(answer(200, {{"id", shown->id}, {"ok", true}}));
  });
}

Handler locate_handler(std::shared_ptr<AppState> state) {
  return with_body<LocateLineBody>([state = std::move(state)](Request&&, LocateLineBody body, Reply reply) {
    // Carries no tab id, so which tab scrolls is settled when the event is handled.
    send_user_event(*state, user_events::LocateSelfRemote{body.line});
    reply(answer(200, {{"ok", true}}));
  });
}

void bind_tab_routes(Router& router, const std::shared_ptr<AppState>& state, ClaimDocument claim) {
  router.bind("GET", "/_tabs", list_tabs(state));
  router.bind("POST", "/_tabs/open", tabs_open_handler(state, std::move(claim)));
  router.bind("POST", "/_tabs/activate", tabs_activate_handler(state));
  router.bind("POST", "/_locate", locate_handler(state));
}

}  // namespace quelto
