#pragma once
// The async runtime of the servers: an event loop on a few worker threads for connections, streams and
// timers, and a separate pool for every step that blocks (files, SQLite, rendering, network clients).
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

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
  // Runs the step on the event loop after the delay; timers, never sleeps.
  void run_after(std::chrono::milliseconds delay, std::function<void()> step);

  RuntimeCore& core() { return *core_; }

  // Half the machine's hardware threads, from two to four: each loop then holds fewer of many busy
  // connections, so one loop's turn is shorter, without taking the cores from the page and renders.
  static std::size_t default_io_threads();

 private:
  std::unique_ptr<RuntimeCore> core_;
};

}  // namespace quelto
