#include "version_store/recording_queue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quelto {
namespace {

class RecordingWorker {
 public:
  RecordingWorker() : thread_([this] { run(); }) {}

  // Runs at exit, after main: the queue is drained, then the thread is joined.
  ~RecordingWorker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  RecordingWorker(const RecordingWorker&) = delete;
  RecordingWorker& operator=(const RecordingWorker&) = delete;

  void post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) return;
      std::function<void()> job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      job();
      job = nullptr;  // its captures are released outside the lock
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the members it uses exist
};

}  // namespace

void post_recording(std::function<void()> job) {
  static RecordingWorker worker;
  worker.post(std::move(job));
}

}  // namespace quelto
