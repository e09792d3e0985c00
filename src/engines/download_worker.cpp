#include "engines/download_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quelto {

namespace {

constexpr int kDownloadThreads = 2;

class DownloadWorker {
 public:
  DownloadWorker() {
    // Detached and never stopped: the process ends with _exit, and a download
    // in flight then ends with it.
    for (int i = 0; i < kDownloadThreads; ++i) std::thread([this] { serve(); }).detach();
  }

  void post(std::function<void()> step) {
    {
      std::lock_guard lock(mutex_);
      steps_.push_back(std::move(step));
    }
    ready_.notify_one();
  }

 private:
  void serve() {
    for (;;) {
      std::function<void()> step;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !steps_.empty(); });
        step = std::move(steps_.front());
        steps_.pop_front();
      }
      try {
        step();
      } catch (...) {
        // A step answers its own failures; one that escapes must not end the
        // thread.
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> steps_;
};

}  // namespace

void run_download(std::function<void()> step) {
  static DownloadWorker* const worker = new DownloadWorker;  // its threads outlive static destructors
  worker->post(std::move(step));
}

}  // namespace quelto
