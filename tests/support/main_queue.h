#pragma once
// A stand-in for the window event loop in tests: tasks posted from any thread wait in a queue until
// the test's own thread runs them. Like the real loop's proxy, a poster keeps the queue alive, so a
// timer thread that wakes after the test has ended posts into a queue nobody runs, not freed memory.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace quelto::testing {

class MainQueue {
 public:
  // The function to hand to code that posts to the main thread.
  std::function<void(std::function<void()>)> poster();

  // Runs posted tasks until the condition holds (checked after each) or the time is up; returns the
  // condition's last value.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::function<void()>> tasks;
  };
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

}  // namespace quelto::testing
