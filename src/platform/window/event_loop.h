#pragma once
// The window event loop: the main thread waits for the next event and hands it to the handler, one
// at a time; it never polls. Other threads only post, through a proxy; posting never waits for the
// main thread. `Custom` is the shell's own event type.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace quelto::platform {

namespace window_events {
struct Resized {
  std::uint64_t window = 0;
  std::uint32_t width = 0, height = 0;  // the new client size in physical pixels
};
struct CloseRequested {
  std::uint64_t window = 0;
};
struct OpenUrls {
  std::vector<std::string> urls;
};
// One line of the fake platform's control channel.
struct Control {
  std::string line;
};
// Work another thread hands to the main thread (the web views' callbacks).
struct Task {
  std::function<void()> run;
};
}  // namespace window_events

template <class Custom>
class EventLoop {
 public:
  using Event = std::variant<window_events::Resized, window_events::CloseRequested, window_events::OpenUrls,
                             window_events::Control, window_events::Task, Custom>;

  // Thread-safe; events are handled in the order they were posted.
  class Queue {
   public:
    void post(Event event) {
      {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
      }
      ready_.notify_one();
    }

    Event wait() {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !events_.empty(); });
      Event next = std::move(events_.front());
      events_.pop_front();
      return next;
    }

   private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Event> events_;
  };

  EventLoop() : queue_(std::make_shared<Queue>()) {}

  // A handle other threads post through; it keeps the queue alive on its own.
  std::shared_ptr<Queue> queue() const { return queue_; }
  void post(Event event) { queue_->post(std::move(event)); }

  // Runs tasks itself and hands every other event to the handler. Returns when the handler says
  // false; the shell's handler ends the process instead.
  template <class Handler>
  void run(Handler&& handler) {
    while (true) {
      Event event = queue_->wait();
      if (auto* task = std::get_if<window_events::Task>(&event)) {
        task->run();
        continue;
      }
      if (!handler(std::move(event))) return;
    }
  }

 private:
  std::shared_ptr<Queue> queue_;
};

}  // namespace quelto::platform
