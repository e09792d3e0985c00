#pragma once
// Short-lived threads that wait and then post an event to the window event loop; the loop itself
// never waits.
#include <chrono>
#include <cstdint>
#include <memory>

#include "app_state/app_state.h"

namespace quelto {

// After the delay, posts the event through the state's proxy.
void delayed_event_thread(std::shared_ptr<AppState> state, std::chrono::milliseconds delay, UserEvent event);

// Asks the page to scroll to the line three times, at 0.4 s, 1.4 s and 3.8 s, for a page still loading.
void cold_locate_thread(std::shared_ptr<EventLoopProxy> proxy, std::uint32_t line);

// After 2 s, waits up to 20 s more for the tab to be rendered, parsed and ready, then posts
// TabReady for it whatever its flags say.
void tab_ready_fallback_thread(std::shared_ptr<TabState> tab, std::shared_ptr<AppState> state, std::uint64_t window);

}  // namespace quelto
