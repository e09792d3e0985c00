/*
 * Carries out, one at a time, the events of the main window's loop: window changes, control lines
 * and the program's own events for tabs. The last function sorts them; program events go on to a
 * handler with one overload for each type. Events that name a window are mostly dropped when it is
 * not the main one. Work that has to wait for a page is not awaited here: it continues in a
 * callback or as an event sent again later. Changes to the tab list are announced to the pages
 * and, where they should last, saved in the session.
 */
#include "shell/run/main_event_handler.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "app_state/page_events.h"
#include "app_state/tab_queries.h"
#include "platform/dialogs.h"
#include "platform/web_view/fake_web_view.h"
#include "platform/window/control_channel.h"
#include "server/files/file_url.h"
#include "session/session_file.h"
#include "shell/context/delayed_events.h"
#include "shell/tabs/document_switch.h"
#include "shell/messages/ipc_dispatch.h"
#include "shell/tabs/tab_activation.h"
#include "shell/tabs/tab_handover.h"
#include "shell/tabs/tab_lifecycle.h"
#include "shell/context/tab_log.h"
#include "shell/run/page_flush.h"
#include "shell/tabs/tab_probe_script.h"
#include "strings/ascii.h"
#include "strings/bool_text.h"
#include "strings/percent.h"
#include "tab_colors/tab_colors.h"
#include "util/overloaded.h"

namespace quelto {

// Atomic, so that another thread may read it while the event loop writes it.
std::atomic<bool> window_fullscreen{false};

namespace {

namespace fs = std::filesystem;
namespace ev = user_events;
namespace we = platform::window_events;
using std::chrono::milliseconds;

// Accepts null, so callers can pass the result of a view lookup without checking it.
void evaluate_in(platform::WebView* view, const std::string& script) {
  if (view != nullptr) view->evaluate(script);
}

platform::WebView* active_view(const EventLoopContext& context) { return context.ipc_context.active_webview->view; }

bool is_main_window(const EventLoopContext& context, std::uint64_t window) { return window == context.ipc_context.window->id(); }

// Ignores case: "A.MD" counts. A file named just ".md" does not, as a leading dot starts a name
// and not an extension.
bool is_markdown_path(const fs::path& path) {
  std::string extension = path.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char may have in non-ASCII names.
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
  return extension == "md" || extension == "markdown" || extension == "mdown" || extension == "mdwn";
}

// A resize is also how maximizing and fullscreen become known. The page is told only when one of
// them differs from the last known value, while the size is passed on for each event.
void on_resized(EventLoopContext& context, std::uint32_t width, std::uint32_t height) {
  const bool maximized = context.ipc_context.window->maximized();
  if (maximized != context.last_maximized) {
    context.last_maximized = maximized;
    // Kept in the shared state as well, beside the loop's own last value.
    context.ipc_context.state->maximized = maximized;
    evaluate_in(active_view(context), fmt::format("window.__mdTitlebarSetMaximized&&window.__mdTitlebarSetMaximized({})",
                                                  bool_text(maximized)));
  }
  const bool fullscreen = context.ipc_context.window->fullscreen();
  window_fullscreen = fullscreen;
  if (fullscreen != context.last_fullscreen) {
    context.last_fullscreen = fullscreen;
    evaluate_in(active_view(context), fmt::format(
                                          "window.__mdTitlebarSetFullscreen&&window.__mdTitlebarSetFullscreen({})",
                                          bool_text(fullscreen)));
  }
  // All views get the new size, not just the active one, so a tab shown later already fits the
  // window.
  for (TabView& tab_view : context.tab_views)
    tab_view.view->set_bounds({.x = 0, .y = 0, .width = width, .height = height});
}

// Pages with unsaved edits write them before the process ends; the window stays when one could not.
void on_close_requested(EventLoopContext& context) {
  // The flush is still waiting for pages; a second close request must not start another.
  if (context.closing) return;
  context.closing = true;
  // Copies the list, which holds shared pointers, so the lock is free again before the ids are
  // gathered and the flush begins.
  const TabList tabs = context.ipc_context.state->tabs.read([](const TabList& list) { return list; });
  std::vector<std::uint64_t> ids;
  for (const auto& tab : tabs) ids.push_back(tab->id);
  flush_editing_pages(context, ids, ClosingWhat::window, [&context](const FailedFlushes& failed) {
    // With nothing failed the program ends here. The lines below are for a refused close: clearing
    // the flag lets the user try again.
    if (failed.empty()) exit_with_window(context.ipc_context);
    context.closing = false;
    fmt::print(stderr, "[tab] 有 {} 个标签页的编辑未能保存，窗口保留\n", failed.size());
  });
}

// The local file a "file://" URL names; other addresses name none.
std::optional<fs::path> opened_file(std::string_view url) {
  // The scheme is compared without regard to case. The text is decoded before it is turned into a
  // path, so "a%20b.md" names the file "a b.md".
  if (!ascii_istarts_with(url, "file://")) return std::nullopt;
  auto path = file_url_to_path(percent_decode(url));
  if (!path) return std::nullopt;
  return fs::path(std::move(*path));
}

void on_open_urls(EventLoopContext& context, const std::vector<std::string>& urls) {
  // Addresses that are no local file, or no Markdown file, are passed over; the others are opened
  // in their order.
  for (const std::string& url : urls)
    if (auto path = opened_file(url); path && is_markdown_path(*path))
      switch_tab_file(context.ipc_context, *path, NavigationMode::normal);
}

void activate(EventLoopContext& context, std::uint64_t tab) {
  // The tab may not have a view yet, and switching needs one, so it is created first.
  ensure_tab_view(context, tab);
  switch_to_tab(context, tab);
}

// Sets a tab attribute the page strip shows, then tells every page.
template <class Change>
bool change_tab(EventLoopContext& context, std::uint64_t id, Change change) {
  // False when the tab is gone by now: nothing is announced, and callers skip their save. A change
  // to the same value still counts as one.
  const auto tab = tab_by_id(*context.ipc_context.state, id);
  if (!tab) return false;
  change(*tab);
  broadcast_to_all_tabs(*context.ipc_context.state, "tabs-changed");
  return true;
}

// The wanted index counts places in the list before the tab is taken out. In A B C D, moving A to
// 3 gives B C A D, and moving D to 1 gives A D B C.
void move_tab(EventLoopContext& context, const ev::MoveTab& move) {
  AppState& state = *context.ipc_context.state;
  // Remembered by id, because the move can shift the active tab's index even when another tab
  // moves.
  const std::uint64_t active_id = current_tab(state)->id;
  const bool moved = state.tabs.write([&](TabList& tabs) {
    const auto found = std::ranges::find_if(tabs, [&](const auto& tab) { return tab->id == move.tab; });
    if (found == tabs.end()) return false;
    const auto from = static_cast<std::uint64_t>(found - tabs.begin());
    // Taken out of its slot before erase, which destroys what the slot holds.
    auto tab = std::move(*found);
    tabs.erase(found);
    // Taking the tab out shifts those after it one place left, so a target beyond its old place
    // drops by one: for A moved to 3 it becomes 2.
    std::uint64_t target = from < move.index ? move.index - 1 : move.index;
    // An index past the end means the end: with three tabs left, 8 becomes 3.
    target = std::min<std::uint64_t>(target, tabs.size());
    tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(target), std::move(tab));
    return true;
  });
  if (!moved) return;
  // Looks the active tab up again: if A was active in the first example, the index goes from 0 to
  // 2. This comes before the broadcast and the save, so that both find the right index.
  state.active_index = state.tabs.read([&](const TabList& tabs) -> std::size_t {
    const auto found = std::ranges::find_if(tabs, [&](const auto& tab) { return tab->id == active_id; });
    return found == tabs.end() ? 0 : static_cast<std::size_t>(found - tabs.begin());
  });
  broadcast_to_all_tabs(state, "tabs-changed");
  save_session(state, session_path());
}

void close_tabs(EventLoopContext& context, const ev::CloseTabs& close) {
  if (!is_main_window(context, close.window) || close.ids.empty()) return;
  // During a handover the same event is sent again after 200 ms, and again until none is pending;
  // the request is put off and not lost.
  if (context.pending_handover) {
    delayed_event_thread(context.ipc_context.state, milliseconds(200), close);
    return;
  }
  // A tab whose page could not save its text stays open; its page said why.
  flush_editing_pages(context, close.ids, ClosingWhat::tabs, [state = context.ipc_context.state, close](const FailedFlushes& failed) {
    // The callback closes nothing itself. It sends the tabs that may go as a new event, so closing
    // happens in its own turn of the loop. With ids 4, 5, 6 and a failure for 5, that event
    // carries 4 and 6.
    ev::CloseTabsNow now{.ids = {}, .window = close.window};
    for (const std::uint64_t id : close.ids)
      if (!failed.contains(id)) now.ids.push_back(id);
    if (!now.ids.empty()) send_user_event(*state, std::move(now));
  });
}

// A tab whose page edits closes as a set of tabs does: its page writes the pending text first, and
// the tab goes once it has. Any other tab closes at once.
void close_one_tab(EventLoopContext& context, const ev::CloseTab& close) {
  if (!is_main_window(context, close.window)) return;
  const auto tab = tab_by_id(*context.ipc_context.state, close.tab);
  // An editing tab without a view has no page that could write anything, so it takes the direct
  // way too.
  if (tab && tab->editing && context.view_of(close.tab) != nullptr)
    close_tabs(context, ev::CloseTabs{{close.tab}, close.window});
  else
    close_tab(context, close.tab);
}

// May take two passes. If the tab has no view, the first creates one and sends the request again
// after 700 ms; the second finds the view, switches to the tab and runs the script. A tab that is
// already current gets the script at once.
void tab_content_fs(EventLoopContext& context, const ev::TabContentFs& request) {
  if (!is_main_window(context, request.window)) return;
  const auto tab = tab_by_id(*context.ipc_context.state, request.tab);
  if (tab && !is_current_tab(*context.ipc_context.state, *tab)) {
    if (ensure_tab_view(context, request.tab)) {
      // The new view's page only starts loading: ask again once it can answer.
      delayed_event_thread(context.ipc_context.state, milliseconds(700), request);
      return;
    }
    switch_to_tab(context, request.tab);
  }
  evaluate_in(context.view_of(request.tab),
              fmt::format("window.__mdContentFs&&window.__mdContentFs({})", bool_text(request.flag)));
}

// Modal: the loop waits until the dialog has closed.
void pick_folder(const ev::PickFolder& request) {
  // Stays empty when no folder is picked. The reply is set in that case too, or the asker would go
  // on waiting.
  std::optional<std::string> chosen;
  if (auto folder = platform::pick_folder_dialog(request.title.value_or(""))) chosen = folder->string();
  try {
    request.reply->set_value(std::move(chosen));
  } catch (const std::future_error&) {
    // The asker is gone; the answer is dropped.
  }
}

// One overload per event and no catch-all: an event added to UserEvent without a handler here
// does not compile, where it would otherwise be dropped in silence.
struct UserEventHandler {
  // A reference; the handler is built anew for each event and does not outlive it.
  EventLoopContext& context;

  // The same as OpenPathAt with 0 for auto_live_edit.
  void operator()(const ev::OpenPath& e) const {
    if (is_main_window(context, e.window)) open_path(context, e.path, 0);
  }
  void operator()(const ev::OpenPathAt& e) const {
    if (is_main_window(context, e.window)) open_path(context, e.path, e.auto_live_edit);
  }
  void operator()(const ev::NewBlankTab& e) const {
    // With tabs off the request is ignored, since a second tab would have no place.
    if (!is_main_window(context, e.window) || !context.ipc_context.state->tabs_enabled) return;
    if (const auto tab = open_placeholder_tab(context)) {
      tab_log("新开新标签页占位 {}（共 {}）", tab->id, context.tab_views.size());
      switch_to_tab(context, tab->id);
    }
  }
  void operator()(const ev::ActivateTab& e) const {
    if (!is_main_window(context, e.window)) return;
    tab_log("ActivateTab tab {}", e.tab);
    activate(context, e.tab);
  }
  // The events with Remote in their name have no window check, unlike their counterparts from a
  // page.
  void operator()(const ev::ActivateTabRemote& e) const {
    tab_log("ActivateTabRemote tab {}", e.tab);
    activate(context, e.tab);
  }
  void operator()(const ev::CloseTab& e) const { close_one_tab(context, e); }
  // The flag decides how close_one_tab closes the tab. It is announced to the pages, but not saved
  // in the session.
  void operator()(const ev::SetTabEditing& e) const {
    change_tab(context, e.tab, [&](TabState& tab) { tab.editing = e.flag; });
  }
  void operator()(const ev::OpenPathRemote& e) const { open_path(context, e.path, 0); }
  void operator()(const ev::LocateTabRemote& e) const {
    tab_log("LocateTabRemote tab {} line {}", e.tab, e.line);
    evaluate_in(context.view_of(e.tab), locate_line_script(e.line));
  }
  void operator()(const ev::LocatePathRemote& e) const {
    tab_log("LocatePathRemote {} line {}", e.path.string(), e.line);
    const auto tab = tab_by_path(*context.ipc_context.state, e.path);
    platform::WebView* view = tab ? context.view_of(tab->id) : nullptr;
    // Falls back to the active page when no tab shows the path or its tab has no view yet.
    evaluate_in(view != nullptr ? view : active_view(context), locate_line_script(e.line));
  }
  void operator()(const ev::LocateSelfRemote& e) const {
    tab_log("LocateSelfRemote line {}", e.line);
    evaluate_in(active_view(context), locate_line_script(e.line));
  }
  // Calls a different page function from the other locate events, which share locate_line_script.
  void operator()(const ev::LocateColdRemote& e) const {
    tab_log("LocateColdRemote line {}", e.line);
    evaluate_in(active_view(context), fmt::format("window.__mdColdLocate && window.__mdColdLocate({})", e.line));
  }
  void operator()(const ev::TabReady& e) const {
    // Looked up before the window check, so that the log line shows it even for an event that is
    // then dropped.
    const bool awaited = context.awaiting_ready.contains(e.tab);
    tab_log("TabReady 到达 tab {}（pending 在册: {}）", e.tab, bool_text(awaited));
    if (!is_main_window(context, e.window)) return;
    evaluate_in(context.view_of(e.tab), dom_clock_script());
    // Nobody is waiting to see this tab, so its page finished loading in the background and the
    // visible tab stays.
    if (!awaited) return quiet_hidden_page(context, e.tab);
    // Removed before the switch, so a second TabReady from the same page is treated as a hidden
    // page's and does not pull the tab to the front again.
    context.awaiting_ready.erase(e.tab);
    switch_to_tab(context, e.tab);
  }
  void operator()(const ev::FirstFrameAck& e) const { first_frame_ack(context, e); }
  void operator()(const ev::FirstFrameTimeout& e) const { first_frame_timeout(context, e); }
  void operator()(const ev::TabProbeRetry& e) const { tab_probe_retry(context, e); }
  // Saves only when the tab still exists, as change_tab tells.
  void operator()(const ev::SetTabLocked& e) const {
    if (!is_main_window(context, e.window)) return;
    if (change_tab(context, e.tab, [&](TabState& tab) { tab.locked = e.flag; }))
      save_session(*context.ipc_context.state, session_path());
  }
  void operator()(const ev::SetTabColor& e) const {
    if (!is_main_window(context, e.window)) return;
    if (change_tab(context, e.tab, [&](TabState& tab) {
          tab.color = e.color;
          // Besides the tab and the session, the colour is stored under the file's path, so it
          // does not depend on this tab.
          store_tab_color(tab.md_file->copy(), e.color, tab_colors_path());
        }))
      save_session(*context.ipc_context.state, session_path());
  }
  void operator()(const ev::MoveTab& e) const {
    if (is_main_window(context, e.window)) move_tab(context, e);
  }
  void operator()(const ev::CloseTabs& e) const { close_tabs(context, e); }
  // The second half of close_tabs: the pages have written their text by now, so the tabs close
  // without another flush.
  void operator()(const ev::CloseTabsNow& e) const {
    if (!is_main_window(context, e.window)) return;
    for (const std::uint64_t id : e.ids) close_tab(context, id);
  }
  void operator()(const ev::TabContentFs& e) const { tab_content_fs(context, e); }
  void operator()(const ev::PickFolder& e) const { pick_folder(e); }
  void operator()(const ev::RebuildHiddenPages&) const { rebuild_hidden_pages(context); }
};

// A line of the fake platform's control channel: what the user or a page would have done.
void handle_control(EventLoopContext& context, const std::string& line) {
  auto command = platform::parse_control_command(line);
  if (!command) {
    fmt::print(stderr, "[control] {}\n", command.error());
    return;
  }
  platform::Window& window = *context.ipc_context.window;
  // Called after the window has changed, because it reads the new client size from the window and
  // hands it to on_resized.
  const auto resized = [&] {
    const platform::PixelRect client = window.client_rect();
    on_resized(context, client.width, client.height);
  };
  namespace control = platform::control;
  std::visit(
      Overloaded{
          [&](const control::Resize& c) {
            window.resize(c.width, c.height);
            resized();
          },
          [&](const control::Move& c) { window.move_to(c.x, c.y); },
          [&](const control::SetState& c) {
            window.set_state(c.state);
            resized();
          },
          [&](const control::Close&) { on_close_requested(context); },
          [&](const control::PageMessage& c) {
            // A command for a tab without a view is dropped.
            if (platform::WebView* view = context.view_of(c.tab)) platform::fake_page_message(*view, c.text);
          },
          [&](const control::Drop& c) {
            if (platform::WebView* view = context.view_of(c.tab)) platform::fake_drop(*view, c.paths);
          },
          [&](const control::OpenUrls& c) { on_open_urls(context, c.urls); },
      },
      *command);
}

}  // namespace

// The check before the call makes the script harmless on a page that does not define the function.
std::string locate_line_script(std::uint32_t line) {
  return fmt::format("window.__mdLocateLine && window.__mdLocateLine({})", line);
}

bool handle_main_user_event(EventLoopContext& context, MainEventLoop::Event event) {
  // Platform events are handled in place; the program's own are a variant inside the variant,
  // hence the second visit.
  std::visit(Overloaded{
                 [&](const we::Resized& e) { on_resized(context, e.width, e.height); },
                 [&](const we::CloseRequested&) { on_close_requested(context); },
                 [&](const we::OpenUrls& e) { on_open_urls(context, e.urls); },
                 [&](const we::Control& e) { handle_control(context, e.line); },
                 // The loop runs tasks before they reach a handler; one handed over directly runs too.
                 [](const we::Task& task) { task.run(); },
                 [&](const UserEvent& e) { std::visit(UserEventHandler{context}, e); },
             },
             event);
  // The same result for each event: a close ends through exit_with_window and not through this
  // value.
  return true;
}

}  // namespace quelto
