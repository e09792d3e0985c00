/*
 * Keeps callbacks that wait for a tab's page and runs them when a head or the full render arrives.
 * The waiter list, the head and the change of `rendered` share one mutex, while the callbacks run
 * after it is released, so they may call back into the tab.
 */
#include "app_state/tab_state.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace quelto {

// The seed's path is copied, not moved, because `rendered` and `page_parsed` test it again further
// down.
TabState::TabState(std::uint64_t tab_id, TabSeed seed)
    : md_file(std::make_shared<RwGuarded<std::filesystem::path>>(seed.md_file)),
      id(tab_id),
      html(std::move(seed.html)),
      html_output(std::move(seed.html_output)),
      auto_live_edit(seed.auto_live_edit),
      color(seed.color),
      // A blank tab has nothing to render or parse.
      rendered(seed.md_file.empty()),
      page_parsed(seed.md_file.empty()) {}

void TabState::mark_rendered() {
  std::vector<Waiter> waiting;
  {
    std::lock_guard lock(waiters_mutex_);
    // Set under the mutex, so a waiter added at the same time is either in the list swapped out
    // here or sees the flag and runs at once.
    rendered = true;
    waiting.swap(waiters_);
  }
  for (auto& waiter : waiting) waiter.done();
}

void TabState::offer_head(PageVersion head) {
  std::vector<Waiter> waiting;
  {
    std::lock_guard lock(waiters_mutex_);
    head_ = std::move(head);
    // Moves the waiters content with a head to the back, keeping the order in both groups; the
    // others stay until mark_rendered.
    const auto kept = std::stable_partition(waiters_.begin(), waiters_.end(), [](const Waiter& w) { return !w.on_head; });
    waiting.assign(std::make_move_iterator(kept), std::make_move_iterator(waiters_.end()));
    waiters_.erase(kept, waiters_.end());
  }
  for (auto& waiter : waiting) waiter.done();
}

std::optional<PageVersion> TabState::head() const {
  std::lock_guard lock(waiters_mutex_);
  return head_;
}

void TabState::add_waiter(Waiter waiter) {
  {
    std::lock_guard lock(waiters_mutex_);
    if (!rendered && !(waiter.on_head && head_)) {
      waiters_.push_back(std::move(waiter));
      return;
    }
  }
  waiter.done();
}

void TabState::when_rendered(std::function<void()> done) { add_waiter({.on_head = false, .done = std::move(done)}); }

void TabState::when_servable(std::function<void()> done) { add_waiter({.on_head = true, .done = std::move(done)}); }

}  // namespace quelto
