#pragma once
// The one shared state of the process: built once by the application run before the server starts,
// shared by reference counting with the router, the event loop, tasks and helper threads.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app_state/guarded.h"
#include "app_state/tab_state.h"
#include "app_state/user_event.h"

namespace quelto {

using TabList = std::vector<std::shared_ptr<TabState>>;

struct WindowFlags {
  bool maximized = false;     // the configuration's window_maximized
  bool tabs_enabled = false;  // the configuration's ui.tabs_enabled at start-up
};

struct AppState {
  AppState(std::string access_token, WindowFlags flags);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The id for a new tab: ids start at 1 and are never reused.
  std::uint64_t take_tab_id() { return next_tab_id.fetch_add(1); }

  const std::string token;
  RwGuarded<TabList> tabs;  // display order; never empty once the first tab is built
  std::atomic<std::size_t> active_index{0};  // may point past the end briefly; readers clamp it
  std::atomic<std::uint64_t> next_tab_id{1};
  std::atomic<std::uint64_t> acked_probe_serial{0};
  std::atomic<std::uint64_t> handover{0};
  std::mutex event_proxy_mutex;
  std::shared_ptr<EventLoopProxy> event_proxy;  // guarded by event_proxy_mutex; absent before the loop
  std::atomic<std::uint16_t> server_port{0};
  std::atomic<bool> maximized;
  std::atomic<bool> always_on_top{false};
  const bool tabs_enabled;
};

// Posts one event to the window event loop; dropped silently without a proxy or after the loop ended.
void send_user_event(AppState& state, UserEvent event);

}  // namespace quelto
