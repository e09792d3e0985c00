#include "runtime/long_wait_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quelto {

struct LongWaitPool::State {
  std::size_t max_threads;
  std::chrono::milliseconds idle_limit;
  mutable std::mutex mutex;
  std::condition_variable work_or_stop;
  std::condition_variable thread_ended;
  std::deque<std::function<void()>> queue;
  std::size_t live = 0;
  std::size_t busy = 0;  // threads running a step; every other live thread looks at the queue next
  bool stopping = false;
};

namespace {

using State = LongWaitPool::State;

// A worker runs steps until it has been idle for the limit, or the pool stops with nothing queued.
// It holds the state itself, so the pool may be gone by the time the thread's last line runs.
void work(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    if (!state->queue.empty()) {
      std::function<void()> step = std::move(state->queue.front());
      state->queue.pop_front();
      ++state->busy;
      lock.unlock();
      step();
      step = nullptr;  // its captures are released outside the lock
      lock.lock();
      --state->busy;
      continue;
    }
    if (state->stopping) break;
    const bool woken = state->work_or_stop.wait_for(lock, state->idle_limit,
                                                    [&] { return !state->queue.empty() || state->stopping; });
    if (!woken) break;
  }
  --state->live;
  state->thread_ended.notify_all();
}

}  // namespace

LongWaitPool::LongWaitPool(std::size_t max_threads, std::chrono::milliseconds idle_limit)
    : state_(std::make_shared<State>()) {
  state_->max_threads = max_threads == 0 ? 1 : max_threads;
  state_->idle_limit = idle_limit;
}

LongWaitPool::~LongWaitPool() {
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  state_->work_or_stop.notify_all();
  state_->thread_ended.wait(lock, [&] { return state_->live == 0; });
}

void LongWaitPool::post(std::function<void()> step) {
  std::lock_guard lock(state_->mutex);
  state_->queue.push_back(std::move(step));
  // A thread not running a step looks at the queue before it waits (under this lock), so each one
  // not yet claimed by an earlier step takes one: a thread just finishing a step counts as well.
  if (state_->live - state_->busy >= state_->queue.size()) {
    state_->work_or_stop.notify_one();
    return;
  }
  if (state_->live == state_->max_threads) return;
  ++state_->live;
  std::thread([state = state_] { work(state); }).detach();
}

std::size_t LongWaitPool::threads() const {
  std::lock_guard lock(state_->mutex);
  return state_->live;
}

}  // namespace quelto
