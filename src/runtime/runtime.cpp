#include "runtime/runtime.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <thread>

#include "runtime/runtime_core.h"

namespace quelto {

namespace asio = boost::asio;

// Makes the loop's poller now: Asio makes it at a loop's first socket or timer, and a connection that
// lands on a fresh loop when descriptors have run out would then throw instead of waiting.
EventLoop::EventLoop() { asio::steady_timer make_the_poller(io); }

RuntimeCore::RuntimeCore(std::size_t io_threads, std::size_t blocking_threads) : blocking(blocking_threads) {
  for (std::size_t i = 0; i < std::max<std::size_t>(io_threads, 1); ++i) loops.push_back(std::make_unique<EventLoop>());
}

asio::io_context& RuntimeCore::next_loop() {
  return loops[turn.fetch_add(1, std::memory_order_relaxed) % loops.size()]->io;
}

std::size_t Runtime::default_io_threads() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 2, 4);
}

Runtime::Runtime(std::size_t io_threads, std::size_t blocking_threads)
    : core_(std::make_unique<RuntimeCore>(io_threads, blocking_threads)) {
  for (auto& loop : core_->loops) core_->io_threads.emplace_back([&io = loop->io] { io.run(); });
}

Runtime::~Runtime() {
  for (auto& loop : core_->loops) {
    loop->work.reset();
    loop->io.stop();
  }
  for (auto& thread : core_->io_threads) thread.join();
  core_->blocking.join();
  // A blocking step may hand its result to a long wait; the long waits end after the pool.
  long_waits_.reset();
  // A handler left on one loop may own an object whose timer or socket lives on another loop: every
  // loop drops its handlers before any loop's services are destroyed. A loop's own destructor shuts
  // down again, which then only drops what this step posted to it.
  for (auto& loop : core_->loops) loop->io.shutdown();
}

void Runtime::spawn_blocking(std::function<void()> step) { asio::post(core_->blocking, std::move(step)); }

void Runtime::spawn_long_wait(std::function<void()> step) { long_waits_->post(std::move(step)); }

void Runtime::run_after(std::chrono::milliseconds delay, std::function<void()> step) {
  auto timer = std::make_shared<asio::steady_timer>(core_->next_loop(), delay);
  timer->async_wait([timer, step = std::move(step)](const boost::system::error_code& error) {
    if (!error) step();
  });
}

}  // namespace quelto
