#pragma once
// The state the main window's event handler keeps between events. Built by the application run,
// moved into the event loop and touched only on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app_state/app_state.h"
#include "platform/web_view/web_view.h"
#include "platform/window/event_loop.h"
#include "platform/window/window.h"
#include "runtime/runtime.h"
#include "shell/context/ipc_context.h"

namespace quelto {

using MainEventLoop = platform::EventLoop<UserEvent>;

struct TabView {
  std::unique_ptr<platform::WebView> view;
  std::uint64_t tab_id = 0;
  bool is_child = false;  // child views are kept at the size of the window's client area
};

// Where a child view stands: the whole client area of the window.
platform::PixelRect child_view_bounds(const platform::Window& window);

struct PendingHandover;  // the tab switch in flight, kept by the tab-switching module

struct EventLoopContext {
  std::vector<TabView> tab_views;  // in creation order
  std::string tab_base_url;        // "http://127.0.0.1:PORT", no trailing slash
  std::unique_ptr<platform::WebContext> view_environment;
  std::string theme_text;
  IpcContext ipc_context;  // the run's shared handles, also handed to every view's handlers
  std::set<std::uint64_t> awaiting_ready;
  std::shared_ptr<PendingHandover> pending_handover;
  std::uint64_t probe_counter = 0;
  bool last_maximized = false;
  bool last_fullscreen = false;
  bool closing = false;  // the window is closing once the editing pages have flushed
  // Runs work on the main thread later (from another thread).
  std::function<void(std::function<void()>)> post_task;

  // The view of a tab, or none.
  platform::WebView* view_of(std::uint64_t tab_id) const;
  // The tab's entry among the views, or none.
  TabView* tab_view(std::uint64_t tab_id);
};

}  // namespace quelto
