/*
 * Passes messages between threads in first-in, first-out order; one mutex guards both the deque
 * and the closed flag, and the condition variable wakes receivers.
 */
#include "watcher/watch_queue.h"

#include <utility>

namespace quelto {

void WatchQueue::send(WatchMessage message) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    messages_.push_back(std::move(message));
  }
  ready_.notify_one();
}

std::optional<WatchMessage> WatchQueue::receive() {
  std::unique_lock lock(mutex_);
  // Closing ends the wait but does not discard anything: messages still queued are returned one
  // per call, and only then does the caller get nullopt.
  ready_.wait(lock, [this] { return closed_ || !messages_.empty(); });
  if (messages_.empty()) return std::nullopt;
  WatchMessage next = std::move(messages_.front());
  messages_.pop_front();
  return next;
}

std::optional<WatchMessage> WatchQueue::try_receive() {
  std::lock_guard lock(mutex_);
  if (messages_.empty()) return std::nullopt;
  WatchMessage next = std::move(messages_.front());
  messages_.pop_front();
  return next;
}

void WatchQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

}  // namespace quelto
