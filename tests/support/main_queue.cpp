/*
 * Passes tasks from any thread through a mutex-guarded queue to the thread inside run_until, which
 * runs them in the order they were posted.
 */
#include "support/main_queue.h"

namespace quelto::testing {

std::function<void(std::function<void()>)> MainQueue::poster() {
  return [queue = queue_](std::function<void()> task) {
    {
      std::lock_guard lock(queue->mutex);
      queue->tasks.push_back(std::move(task));
    }
    queue->arrived.notify_one();
  };
}

bool MainQueue::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    std::unique_lock lock(queue_->mutex);
    if (!queue_->arrived.wait_until(lock, deadline, [&] { return !queue_->tasks.empty(); })) return done();
    auto task = std::move(queue_->tasks.front());
    queue_->tasks.pop_front();
    // Unlocked before the task runs, because a task may post another one and the poster takes the
    // same mutex.
    lock.unlock();
    task();
  }
  return true;
}

}  // namespace quelto::testing
