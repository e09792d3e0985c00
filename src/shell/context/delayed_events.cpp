/*
 * Runs waits on detached threads and posts the outcome to the event loop, which goes on handling
 * events meanwhile. Nobody joins or cancels these threads, so each holds shared pointers to what
 * it uses and posts even if the reason for waiting has passed.
 */
#include "shell/context/delayed_events.h"

#include <thread>

#include "shell/context/tab_log.h"

namespace quelto {

using std::chrono::milliseconds;

void delayed_event_thread(std::shared_ptr<AppState> state, milliseconds delay, UserEvent event) {
  // The lambda is mutable so that the captured event can be moved out when it is sent.
  std::thread([state = std::move(state), delay, event = std::move(event)]() mutable {
    std::this_thread::sleep_for(delay);
    send_user_event(*state, std::move(event));
  }).detach();
}

void cold_locate_thread(std::shared_ptr<EventLoopProxy> proxy, std::uint32_t line) {
  std::thread([proxy = std::move(proxy), line] {
    // The pauses add up: 400 ms, then 1400, then 3800 after the start.
    for (const milliseconds pause : {milliseconds(400), milliseconds(1000), milliseconds(2400)}) {
      std::this_thread::sleep_for(pause);
      proxy->post(user_events::LocateColdRemote{line});
    }
  }).detach();
}

void tab_ready_fallback_thread(std::shared_ptr<TabState> tab, std::shared_ptr<AppState> state, std::uint64_t window) {
  std::thread([tab = std::move(tab), state = std::move(state), window] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Counted from the end of the first wait, so the event comes about 22 s after the start at the
    // latest. The steady clock keeps the limit unaffected by changes to the system time.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(tab->rendered && tab->page_parsed && tab->ready_posted) && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(milliseconds(200));
    // Sent even if the page's own "tab-ready" message has already caused a TabReady, so the
    // receiver must cope with a second one for the same tab.
    send_user_event(*state, user_events::TabReady{.window = window, .tab = tab->id});
    tab_log("TabReady 兜底线程放行 tab {}（render={} parsed={} ready={}）", tab->id, tab->rendered.load(),
            tab->page_parsed.load(), tab->ready_posted.load());
  }).detach();
}

}  // namespace quelto
