#pragma once
// Threads for steps that wait on a person or on the network (Save As and folder dialogs, downloads,
// update and feedback requests). Such a step may hold its thread for minutes; on the blocking pool
// four of them would stall every file read and render. Here each waiting step gets a thread of its
// own, started when no idle one is left; a thread idle for a while ends.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace quelto {

class LongWaitPool {
 public:
  // Beyond `max_threads` waiting steps, further steps queue until a thread is free.
  explicit LongWaitPool(std::size_t max_threads = 64, std::chrono::milliseconds idle_limit = std::chrono::seconds(10));
  LongWaitPool(const LongWaitPool&) = delete;
  LongWaitPool& operator=(const LongWaitPool&) = delete;
  // Runs what is queued, then waits until every step has ended.
  ~LongWaitPool();

  void post(std::function<void()> step);

  // Threads alive now, busy or idle.
  std::size_t threads() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quelto
