#include "bastle/lib/long_waits.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace bastle {

namespace {

// Four threads: an installer download holds one for minutes; checks, the tools menu and feedback
// requests (each bounded by its own time limit) share the rest.
constexpr int kThreads = 4;

class LongWaits {
 public:
  LongWaits() {
    for (int i = 0; i < kThreads; ++i) std::thread([this] { work(); }).detach();
  }

  void post(std::function<void()> step) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(step));
    }
    ready_.notify_one();
  }

 private:
  // The threads live as long as the process, like the runtime's: the program ends with _exit.
  void work() {
    for (;;) {
      std::function<void()> step;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty(); });
        step = std::move(queue_.front());
        queue_.pop_front();
      }
      // A step that throws loses only itself; the thread goes on with the next.
      try {
        step();
      } catch (...) {
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace

void run_long_wait(std::function<void()> step) {
  static auto* const waits = new LongWaits();  // never destroyed: its threads outlive static teardown
  waits->post(std::move(step));
}

}  // namespace bastle
