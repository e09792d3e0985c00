#pragma once
// The unbounded, ordered channel from the watchers' threads to the dispatcher.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "watcher/watch_message.h"

namespace quelto {

class WatchQueue {
 public:
  // Ignored once the queue is closed (the dispatcher is gone).
  void send(WatchMessage message);
  // Waits for the next message; nothing once the queue is closed and empty.
  std::optional<WatchMessage> receive();
  // The next message if one is waiting.
  std::optional<WatchMessage> try_receive();
  // No sender is left: the dispatcher ends after the messages already queued.
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<WatchMessage> messages_;
  bool closed_ = false;
};

}  // namespace quelto
