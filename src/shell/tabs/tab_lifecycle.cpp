/*
 * Creates tabs, builds their views and takes both away again. A tab has two halves joined by its
 * id: the state in AppState's tab list and the view in context.tab_views. The state comes first
 * and may stay without a view until ensure_tab_view builds one; new views start hidden, and a
 * switch shows them. A failed build is tried once more, and after a second failure the tab is
 * removed. On closing, the replacement is secured before the tab leaves the list, and a shown
 * tab's view stays until the replacement has taken over.
 */
#include "shell/tabs/tab_lifecycle.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "app_state/page_events.h"
#include "app_state/tab_queries.h"
#include "config/paths.h"
#include "config/verbatim_path.h"
#include "config/window_title.h"
#include "debug_log/debug_log.h"
#include "i18n/i18n.h"
#include "instance/document_claim.h"
#include "instance/instance_record.h"
#include "instance/startup_handoff.h"
#include "library/library_store.h"
#include "platform/environment.h"
#include "platform/window/window_front.h"
#include "session/session_file.h"
#include "shell/context/delayed_events.h"
#include "shell/tabs/document_switch.h"
#include "shell/tabs/tab_activation.h"
#include "shell/tabs/tab_handover.h"
#include "shell/context/tab_log.h"
#include "shell/tabs/tab_webview.h"
#include "shell/window/title_format_cache.h"
#include "tab_colors/tab_colors.h"
#include "tab_render/html_output.h"
#include "tab_render/tab_render.h"
#include "util/path_kind.h"
#include "version_store/recording_hooks.h"
#include "version_store/recording_queue.h"
#include "watcher/doc_watchers.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kOpenFailedDetailLimit = 160;

std::shared_ptr<TabState> append_tab(AppState& state, TabSeed seed) {
  auto tab = std::make_shared<TabState>(state.take_tab_id(), std::move(seed));
  state.tabs.write([&](TabList& tabs) { tabs.push_back(tab); });
  return tab;
}

// A position past the end gives the last tab: 9 in a list of three gives index 2. An empty list
// gives null.
std::shared_ptr<TabState> tab_at(const AppState& state, std::size_t position) {
  return state.tabs.read([&](const TabList& tabs) -> std::shared_ptr<TabState> {
    return tabs.empty() ? nullptr : tabs[std::min(position, tabs.size() - 1)];
  });
}

void destroy_view(EventLoopContext& context, std::uint64_t tab) {
  if (const TabView* found = context.tab_view(tab)) {
    if (context.ipc_context.active_webview->view == found->view.get()) context.ipc_context.active_webview->view = nullptr;
    context.tab_views.erase(context.tab_views.begin() + (found - context.tab_views.data()));
  }
}

// Declared ahead because this and build_child_view call each other: a build can fail after
// create_view has returned, and that failure may start the second build.
void child_view_failed(EventLoopContext& context, std::uint64_t tab, const std::string& error, bool retried);

// `retried`: the second build for the tab, after the first failed.
std::expected<std::unique_ptr<platform::WebView>, std::string> build_child_view(EventLoopContext& context,
                                                                               std::uint64_t tab, bool retried) {
  if (!context.view_environment) return std::unexpected(std::string("no web context"));
  platform::WebViewOptions options = tab_webview_builder({.base_url = context.tab_base_url,
                                                          .page_url = fmt::format("{}?tab={}", context.tab_base_url, tab),
                                                          .theme = context.theme_text,
                                                          .tab_id = tab,
                                                          .child = true,
                                                          .bounds = child_view_bounds(*context.ipc_context.window)},
                                                         context.ipc_context);
  options.visible = false;  // a switch shows it
  // The flag is captured with the build, so a late failure of the second view does not lead to a
  // third.
  options.on_build_failed = [&context, tab, retried](const std::string& error) {
    child_view_failed(context, tab, error, retried);
  };
  return context.view_environment->create_view(std::move(options));
}

// The detail of a failure as one line of at most 160 characters.
std::string one_line_detail(const std::string& error) {
  // Cut first, then line breaks are replaced one for one: a CR LF pair becomes two spaces and the
  // length stays.
  std::string detail = error.substr(0, kOpenFailedDetailLimit);
  std::ranges::replace(detail, '\n', ' ');
  std::ranges::replace(detail, '\r', ' ');
  return detail;
}

// The profile folder stays the process's own: a second browser would take every open view with the
// old one, so a failed view is built once more on the same context.
void log_retry(const std::string& error) {
  debug_log(fmt::format("[tab] build_as_child 失败（{}），换新 UDF 槽位重建 WebContext 重试", error));
}

void log_failed_view(std::uint64_t tab, const std::string& error) {
  tab_log("建 webview 失败，回滚 tab {}: {}", tab, error);
  debug_log(fmt::format("[tab] 建 webview 失败，回滚 tab {}: {}", tab, error));
}

void tell_open_failed(AppState& state, const std::string& error) {
  broadcast_to_all_tabs(state, "open-failed:" + tr("tabs.openFailed", {{"msg", one_line_detail(error)}}));
}

void roll_back_tab(EventLoopContext& context, const TabState& tab, const std::string& error) {
  AppState& state = *context.ipc_context.state;
  log_failed_view(tab.id, error);
  // The list drops its reference here, so the caller must hold its own. The folder watch is
  // released after the erase so that this tab no longer counts among the open documents.
  state.tabs.write([&](TabList& tabs) { std::erase_if(tabs, [&](const auto& each) { return each->id == tab.id; }); });
  release_folder_watch(context.ipc_context.watcher.get(), state, tab.md_file->copy());
  tell_open_failed(state, error);
  broadcast_to_all_tabs(state, "tabs-changed");
}

// The tab's second view takes the failed one's place, and its part in a switch under way.
void replace_view(EventLoopContext& context, std::uint64_t tab, std::unique_ptr<platform::WebView> view) {
  TabView* entry = context.tab_view(tab);
  if (entry == nullptr) return;
  platform::WebView*& active = context.ipc_context.active_webview->view;
  // Compared and redirected while the old view still exists: the move below destroys it and leaves
  // the parameter empty.
  const bool shown = active == entry->view.get();
  if (shown) active = view.get();
  entry->view = std::move(view);
  const auto& pending = context.pending_handover;
  platform::WebView* outgoing = pending && pending->incoming == tab ? context.view_of(pending->outgoing) : nullptr;
  // The replacement has not run the probe; the next TabProbeRetry of the switch brings it.
  if (outgoing != nullptr) {
    entry->view->show_below(*outgoing);
  } else if (shown) {
    entry->view->set_visible(true);
  }
}

void take_tab_out(EventLoopContext& context, const std::shared_ptr<TabState>& closing, bool record_version);

// The browser could not build the tab's view after it was registered: it is built once more on the
// same context (see open_new_tab), and when that fails too the tab goes, as a closed one does, and
// every page is told.
void child_view_failed(EventLoopContext& context, std::uint64_t tab, const std::string& error, bool retried) {
  std::string reason = error;
  if (!retried) {
    log_retry(error);
    auto view = build_child_view(context, tab, true);
    if (view) return replace_view(context, tab, std::move(*view));
    reason = view.error();
  }
  debug_log("[tab] UDF 换槽重试仍失败");
  AppState& state = *context.ipc_context.state;
  const auto failed = tab_by_id(state, tab);
  if (!failed) return;
  log_failed_view(tab, reason);
  tell_open_failed(state, reason);
  take_tab_out(context, failed, false);
}

}  // namespace

std::shared_ptr<TabState> new_blank_tab_state(AppState& state) { return append_tab(state, TabSeed{}); }

std::shared_ptr<TabState> new_document_tab(AppState& state, DocWatchers* watcher, const fs::path& path,
                                           std::uint32_t auto_live_edit, bool restored) {
  // A folder is neither recorded in the library nor watched; a restored document is watched but
  // not recorded.
  const bool folder = is_folder(path);
  if (!restored && !folder) {
    record_open(path);
    broadcast_to_all_tabs(state, "library-changed");
  }
  auto tab = append_tab(state, TabSeed{.md_file = path,
                                       .html = "<p>" + tr("cli.loading", {}) + "</p>",
                                       .html_output = html_output_target(platform::env_value("MD_HTML_OUTPUT"),
                                                                         platform::env_value("MD_HTML"), path),
                                       .auto_live_edit = auto_live_edit,
                                       .color = restored ? std::uint8_t{0} : tab_color_for_path(path)});
  if (!restored) spawn_initial_render(tab);
  if (!folder && watcher != nullptr) (void)watcher->watch_document(path);
  return tab;
}

bool open_new_tab(EventLoopContext& context, const std::shared_ptr<TabState>& tab, bool render_now) {
  AppState& state = *context.ipc_context.state;
  // True for a tab whose render has not been started, as from ensure_tab_view. new_document_tab
  // has already started one for a tab that is not restored, so open_path passes false.
  if (render_now) spawn_initial_render(tab);
  auto view = build_child_view(context, tab->id, false);
  if (!view) {
    log_retry(view.error());
    // Marked as the second build at once, so that a later failure of this view removes the tab
    // instead of building again.
    view = build_child_view(context, tab->id, true);
    debug_log(fmt::format("[tab] UDF 换槽重试{}", view ? "成功" : "仍失败"));
  }
  if (!view) {
    roll_back_tab(context, *tab, view.error());
    return false;
  }
  context.tab_views.push_back({.view = std::move(*view), .tab_id = tab->id, .is_child = true});
  // The view is registered and awaited before the caller's switch_to_tab, which needs the view and
  // keeps just the target in this set.
  context.awaiting_ready.insert(tab->id);
  tab->page_loading = true;
  broadcast_to_all_tabs(state, "tabs-changed");
  write_instance_record(state, platform::window_handle(*context.ipc_context.window), live_dir());
  tab_ready_fallback_thread(tab, context.ipc_context.state, context.ipc_context.window->id());
  save_session(state, session_path());
  return true;
}

std::shared_ptr<TabState> open_placeholder_tab(EventLoopContext& context) {
  auto tab = new_blank_tab_state(*context.ipc_context.state);
  return open_new_tab(context, tab, false) ? tab : nullptr;
}

bool ensure_tab_view(EventLoopContext& context, std::uint64_t tab) {
  // False covers both a view already there and a failed build; a caller that must tell them apart
  // looks at view_of first, as take_tab_out does.
  if (context.view_of(tab) != nullptr) return false;
  const auto state = tab_by_id(*context.ipc_context.state, tab);
  return state && open_new_tab(context, state, true);
}

void open_path(EventLoopContext& context, const fs::path& requested, std::uint32_t auto_live_edit) {
  AppState& state = *context.ipc_context.state;
  if (!state.tabs_enabled) return;
  const fs::path path = resolved_path(requested);
  if (!is_document_path(path)) {
    tab_log("目标文件不存在: {}", path.string());
    return;
  }
  if (const auto shown = tab_by_path(state, path)) {
    ensure_tab_view(context, shown->id);
    switch_to_tab(context, shown->id);
    return;
  }
  // A folder is opened without a claim. A document whose claim fails is left to its holder, which
  // is brought forward below.
  if (is_folder(path) || claim_document(path)) {
    const auto tab = new_document_tab(state, context.ipc_context.watcher.get(), path, auto_live_edit, false);
    if (!open_new_tab(context, tab, false)) return;
    tab_log("新开 tab {}（共 {}，垫底握手等首帧 ack）: {}", tab->id, context.tab_views.size(), path.string());
    switch_to_tab(context, tab->id);
    return;
  }
  bring_holder_forward(live_dir(), path);
}

bool open_in_tab(const IpcContext& context, std::uint64_t calling_tab, const fs::path& path,
                 std::uint32_t auto_live_edit) {
  const AppState& state = *context.state;
  const auto tab = tab_by_id(state, calling_tab);
  if (!tab || !tab_is_blank(*tab) || tab->locked || !is_current_tab(state, *tab)) return false;
  if (auto_live_edit != 0) tab->auto_live_edit = auto_live_edit;
  // Cleared before the file changes: while it is false, a hand-over waiting for this tab keeps
  // moving its deadline on.
  tab->rendered = false;
  switch_tab_file(context, path, NavigationMode::normal);
  return true;
}

void close_tab(EventLoopContext& context, std::uint64_t tab) {
  const auto closing = tab_by_id(*context.ipc_context.state, tab);
  // The lock is checked here and not in take_tab_out, so a tab whose view could not be built goes
  // even when locked.
  if (!closing || closing->locked) return;
  take_tab_out(context, closing, true);
}

namespace {

// The tab leaves the window: a switch involving it is settled, a neighbour takes over when it was
// shown, its view goes. `record_version`: its document's closing version is kept (a closed tab; not
// one whose view never came).
void take_tab_out(EventLoopContext& context, const std::shared_ptr<TabState>& closing, bool record_version) {
  AppState& state = *context.ipc_context.state;
  const std::uint64_t tab = closing->id;
  if (auto pending = take_pending_handover(context)) {
    // Closing 4 while it hands over to 6: if 6 has painted, the switch is completed and 4 goes as
    // a background tab; if not, 6 is hidden, 4 is still the current tab and a fresh hand-over to
    // its neighbour follows. Closing 6 cancels the switch, painted or not. A switch between two
    // other tabs is put back unchanged.
    const bool painted = state.acked_probe_serial >= pending->serial;
    if (pending->incoming == tab) {
      clear_preactivation(context, *pending);
      tab_log("关闭在途 incoming tab {} → 撤销交接 #{}（旧页不动）", tab, pending->serial);
    } else if (pending->outgoing == tab && painted) {
      finish_tab_handover(context, *pending, "pre-close");
    } else if (pending->outgoing == tab) {
      clear_preactivation(context, *pending);
      tab_log("关闭在途 outgoing tab {} 且未出帧 → 撤销交接 #{}（旧页稳驻）", tab, pending->serial);
    } else {
      context.pending_handover = std::make_shared<PendingHandover>(*pending);
    }
  }

  // The list must hold a second tab before the last one goes. The placeholder is appended, so for
  // position 0 it is the neighbour at 1. With tabs disabled, or when the placeholder's view fails,
  // the tab stays.
  if (state.tabs.read([](const TabList& tabs) { return tabs.size(); }) == 1) {
    if (!state.tabs_enabled) return;
    const auto placeholder = open_placeholder_tab(context);
    if (!placeholder) return;
    tab_log("末 tab 关闭 → 补位新标签页占位 {}（共 {}）", placeholder->id, context.tab_views.size());
  }

  // Looked up after the steps above, because completing a switch can change active_index.
  const auto position = tab_position(state, tab);
  if (!position) return;
  const bool was_active = *position == state.active_index;
  // The neighbour that takes over: the tab before, or the second one when the first goes.
  const std::size_t neighbour_position = *position == 0 ? 1 : *position - 1;
  std::uint64_t neighbour = 0;
  if (was_active) {
    neighbour = tab_at(state, neighbour_position)->id;
    // The neighbour may not have a view yet. It is built before the closing tab leaves the list,
    // so a failure keeps that tab in place.
    if (context.view_of(neighbour) == nullptr && !ensure_tab_view(context, neighbour)) {
      tab_log("关激活 tab {} 中止：补位邻 tab {} 物化失败", tab, neighbour);
      return;
    }
  }

  state.tabs.write([&](TabList& tabs) { std::erase_if(tabs, [&](const auto& each) { return each->id == tab; }); });
  const fs::path document = closing->md_file->copy();
  if (record_version && !document.empty() && !is_folder(document))
    post_recording([document] { record_close_version(document); });
  release_folder_watch(context.ipc_context.watcher.get(), state, document);
  save_session(state, session_path());
  context.awaiting_ready.erase(tab);
  broadcast_to_all_tabs(state, "tabs-changed");
  write_instance_record(state, platform::window_handle(*context.ipc_context.window), live_dir());

  if (was_active) {
    // The closing tab's view is both the outgoing one and the one to destroy: it covers the
    // neighbour until finish_tab_handover erases it. When no hand-over could begin, the neighbour
    // is shown and the view destroyed at once.
    if (!begin_tab_handover(context, neighbour, tab, tab)) {
      activate_tab(context, neighbour, true);
      destroy_view(context, tab);
    }
    return;
  }
  destroy_view(context, tab);
  // The tabs after the closed one move down by one: with index 4 active and 1 closed, the same tab
  // is now at 3. Closing a tab after the active one leaves the index right.
  if (*position < state.active_index) --state.active_index;
}

}  // namespace

std::vector<std::uint64_t> collect_close_ids(const AppState& state, CloseMode mode, std::uint64_t tab) {
  // Works on a copy of the list and returns ids, which still name the same tabs while the caller
  // closes one after another and positions shift.
  const TabList tabs = state.tabs.copy();
  const auto found = std::ranges::find_if(tabs, [&](const auto& each) { return each->id == tab; });
  std::vector<std::uint64_t> ids;
  if (found == tabs.end()) return ids;
  // With tabs 1, 2, 3, 4, of which 3 is locked, and tab 2 given, others yields 1 and 4, right
  // yields 4. For the last tab, right yields none.
  const auto first = mode == CloseMode::others ? tabs.begin() : found + 1;
  for (auto each = first; each != tabs.end(); ++each)
    if (each != found && !(*each)->locked) ids.push_back((*each)->id);
  return ids;
}

bool tab_is_locked(const AppState& state, std::uint64_t tab) {
  const auto found = tab_by_id(state, tab);
  return found && found->locked;
}

void release_folder_watch(DocWatchers* watcher, const AppState& state, const fs::path& document) {
  // new_document_tab starts no watch for a folder, and an empty path names no document, so neither
  // has anything to release.
  if (watcher == nullptr || document.empty() || is_folder(document)) return;
  watcher->release_folder_watch(state, document, config_dir());
}

}  // namespace quelto
