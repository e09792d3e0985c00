/*
 * Changes which tab's view is in front, and keeps hidden pages suspended or reloads them.
 * Activation moves the active index first, then the views and the active view pointer, and last
 * the title, the pages, the instance record and the session, which depend on the new index.
 */
#include "shell/tabs/tab_activation.h"

#include "app_state/page_events.h"
#include "app_state/tab_queries.h"
#include "config/paths.h"
#include "config/window_title.h"
#include "instance/instance_record.h"
#include "platform/window/window_front.h"
#include "session/session_file.h"
#include "shell/window/title_format_cache.h"

namespace quelto {

namespace {

constexpr const char* kSuspendScript = "window.__mdSseSuspend&&window.__mdSseSuspend()";

void show_tab_title(EventLoopContext& context) {
  const std::filesystem::path document = current_tab(*context.ipc_context.state)->md_file->copy();
  context.ipc_context.window->set_title(window_title(document, cached_title_format()));
}

}  // namespace

void activate_tab(EventLoopContext& context, std::uint64_t tab, bool show) {
  AppState& state = *context.ipc_context.state;
  const auto position = tab_position(state, tab);
  // The tab may have been closed since the request; nothing is touched then.
  if (!position) return;
  state.active_index = *position;
  platform::WebView* shown = context.view_of(tab);
  if (shown != nullptr) {
    // A child view gets the window's present bounds before it appears, so it does not show at an
    // outdated size.
    if (context.tab_view(tab)->is_child) shown->set_bounds(child_view_bounds(*context.ipc_context.window));
    if (show) shown->set_visible(true);
  }
  // The others are hidden only after the new view is shown, so the window is not left without one
  // in between. With show false this still hides them.
  for (TabView& other : context.tab_views)
    if (other.tab_id != tab) other.view->set_visible(false);
  if (shown != nullptr) {
    shown->focus();
    context.ipc_context.active_webview->view = shown;
    shown->evaluate("window.__mdSseResume&&window.__mdSseResume()");
  }
  for (TabView& other : context.tab_views)
    if (other.tab_id != tab) other.view->evaluate(kSuspendScript);
  show_tab_title(context);
  broadcast_to_all_tabs(state, "tabs-changed");
  write_instance_record(state, platform::window_handle(*context.ipc_context.window), live_dir());
  save_session(state, session_path());
}

// The current tab is left alone, since suspending it would stop the page the user sees.
void quiet_hidden_page(EventLoopContext& context, std::uint64_t tab) {
  if (current_tab(*context.ipc_context.state)->id == tab) return;
  if (platform::WebView* view = context.view_of(tab)) view->evaluate(kSuspendScript);
}

void rebuild_hidden_pages(EventLoopContext& context) {
  AppState& state = *context.ipc_context.state;
  const std::uint64_t shown = current_tab(state)->id;
  for (TabView& each : context.tab_views) {
    const auto tab = tab_by_id(state, each.tab_id);
    // The flag is exchanged last because that clears it: a shown or edited tab leaves the test
    // earlier and keeps its mark for a later call.
    if (each.tab_id == shown || !tab || tab->editing || !tab->settings_missed.exchange(false)) continue;
    tab->sse_missed = false;  // the new page misses nothing
    each.view->evaluate("location.reload()");
  }
}

}  // namespace quelto
