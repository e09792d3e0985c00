#include "version_store/recording_queue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/thread_priority.h"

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

  void finish() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && !running_; });
  }

 private:
  void run() {
    // Nobody waits on a recording but a closing program, which waits for the queue to drain.
    platform::lower_this_thread_priority();
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) return;
      std::function<void()> job = std::move(queue_.front());
      queue_.pop_front();
      running_ = true;
      lock.unlock();
      job();
      job = nullptr;  // its captures are released outside the lock
      lock.lock();
      running_ = false;
      if (queue_.empty()) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;  // the queue ran empty
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the members it uses exist
};

RecordingWorker& worker() {
  static RecordingWorker worker;
  return worker;
}

}  // namespace

void post_recording(std::function<void()> job) { worker().post(std::move(job)); }

void finish_recordings() { worker().finish(); }

}  // namespace quelto
