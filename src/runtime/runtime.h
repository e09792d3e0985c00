#pragma once
// The async runtime of the servers: an event loop on a few worker threads for connections, streams and
// timers, a pool for the short steps that block (files, SQLite, rendering), and threads for the steps
// that wait on a person or on the network (dialogs, downloads), which must never hold that pool.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "runtime/long_wait_pool.h"

namespace quelto {

struct RuntimeCore;

class Runtime {
 public:
  explicit Runtime(std::size_t io_threads = default_io_threads(), std::size_t blocking_threads = 4);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Stops the loop and joins every thread.
  ~Runtime();

  // Runs the step on the blocking pool.
  void spawn_blocking(std::function<void()> step);
  // Runs the step on a thread for long waits: a dialog, a download, a request to an outside service.
  void spawn_long_wait(std::function<void()> step);
  // Runs the step on the event loop after the delay; timers, never sleeps.
  void run_after(std::chrono::milliseconds delay, std::function<void()> step);

  RuntimeCore& core() { return *core_; }

  // Half the machine's hardware threads, from two to four: each loop then holds fewer of many busy
  // connections, so one loop's turn is shorter, without taking the cores from the page and renders.
  static std::size_t default_io_threads();

 private:
  std::unique_ptr<RuntimeCore> core_;
  std::unique_ptr<LongWaitPool> long_waits_ = std::make_unique<LongWaitPool>();
};

}  // namespace quelto
