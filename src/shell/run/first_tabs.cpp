/*
 * Fills the empty tab list according to the start target and starts the active tab's render. A
 * blank start gets one tab and no render. A session is restored, with a blank tab as the way out
 * when nothing comes back. A document opens alone or joins the restored session, depending on the
 * settings. Where the session takes part, it is saved after the active tab is settled.
 */
#include "shell/run/first_tabs.h"

#include <cstdint>
#include <future>
#include <string>

#include "app_state/tab_queries.h"
#include "i18n/i18n.h"
#include "platform/environment.h"
#include "server/decimal.h"
#include "session/session_file.h"
#include "shell/tabs/session_restore.h"
#include "tab_colors/tab_colors.h"
#include "tab_render/tab_render.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

// "12" gives 12. An unset variable, text that is no decimal number, and values above UINT32_MAX
// such as 4294967296 give 0.
std::uint32_t new_file_line() {
  const auto text = platform::env_value("QUELTO_NEW_FILE");
  if (!text) return 0;
  const auto line = parse_decimal_u64(*text);
  return line && *line <= UINT32_MAX ? static_cast<std::uint32_t>(*line) : 0;
}

// The first document tab of the run; it becomes the active tab.
void add_document_tab(AppState& state, const ResolvedDocument& document, const std::optional<fs::path>& html_output) {
  // The tab starts with a loading text as its content, which stands until the render is done.
  auto tab = std::make_shared<TabState>(
      state.take_tab_id(), TabSeed{.md_file = document.path,
                                   .html = "<p>" + tr_plain("cli.loading") + "</p>",
                                   .html_output = html_output,
                                   .auto_live_edit = new_file_line(),
                                   .color = document.folder ? std::uint8_t{0} : tab_color_for_file(document.path)});
  // The index is worked out under the same write lock as the insertion, so it belongs to this tab:
  // after two restored tabs it is 2.
  state.active_index = state.tabs.write([&](TabList& tabs) {
    tabs.push_back(std::move(tab));
    return tabs.size() - 1;
  });
}

FirstTabs add_blank_tab(AppState& state) {
  auto tab = std::make_shared<TabState>(state.take_tab_id(), TabSeed{});
  state.tabs.write([&](TabList& tabs) { tabs.push_back(std::move(tab)); });
  return {.welcome = true};
}

FirstTabs restore_session(AppState& state, DocWatchers* watcher, const SessionSnapshot& session) {
  // No tab could be restored, so the page greets the user; the session file is not rewritten on
  // this path.
  if (restore_session_tabs(state, watcher, session) == 0) return add_blank_tab(state);
  spawn_initial_render(current_tab(state));
  save_session(state, session_path());
  return {};
}

// A document: alone when tabs are off, for a folder and with an output file; else beside the
// session's tabs, whose tab for the same document is kept instead of a second one.
FirstTabs open_document(AppState& state, FirstTabsRequest request) {
  // Refers to the target behind the pointer, not into request, so moving parts out of request
  // leaves it valid.
  const ResolvedDocument& document = request.target->document;
  // Moves the early render out of request, so it may run once; each path below calls it exactly
  // once.
  const auto render_active_tab = [&] { spawn_initial_render(current_tab(state), std::move(request.ahead)); };
  if (!state.tabs_enabled || document.folder || request.html_output) {
    add_document_tab(state, document, request.html_output);
    if (request.html_output) {
      // The output file must be there even when the window is closed at once: the start waits.
      std::promise<void> done;
      // Registered before the render starts, so its end cannot be missed. The callback refers to
      // the local promise, which the wait below keeps alive.
      current_tab(state)->when_rendered([&done] { done.set_value(); });
      render_active_tab();
      done.get_future().wait();
    } else {
      render_active_tab();
    }
    return {};
  }
  // The session comes first, so that the search below can find the document among its tabs.
  // Without a saved session the list stays empty and a new tab is added.
  if (const auto session = load_session(session_path())) restore_session_tabs(state, request.watcher, *session);
  const auto restored = last_tab_by_path(state, document.path);
  // Empty when the session had no tab for this path or the tab has no position in the list.
  if (const auto position = restored ? tab_position(state, restored->id) : std::nullopt) {
    state.active_index = *position;
  } else {
    add_document_tab(state, document, request.html_output);
  }
  render_active_tab();
  // Saved last, so that the file holds the added tab and the new active one.
  save_session(state, session_path());
  return {};
}

}  // namespace

// The target pointer must be set. The early render in request is used for a document start alone.
FirstTabs build_first_tabs(AppState& state, FirstTabsRequest request) {
  switch (request.target->kind) {
    case StartTarget::Kind::session:
      return restore_session(state, request.watcher, request.target->session);
    case StartTarget::Kind::blank:
      return add_blank_tab(state);
    case StartTarget::Kind::document:
      return open_document(state, std::move(request));
  }
  return {};
}

}  // namespace quelto
