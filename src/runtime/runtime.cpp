#include "runtime/runtime.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "runtime/runtime_core.h"

namespace quelto {

namespace asio = boost::asio;

Runtime::Runtime(std::size_t io_threads, std::size_t blocking_threads)
    : core_(std::make_unique<RuntimeCore>(blocking_threads)) {
  for (std::size_t i = 0; i < io_threads; ++i) core_->io_threads.emplace_back([core = core_.get()] { core->io.run(); });
}

Runtime::~Runtime() {
  core_->work.reset();
  core_->io.stop();
  for (auto& thread : core_->io_threads) thread.join();
  core_->blocking.join();
}

void Runtime::spawn_blocking(std::function<void()> step) { asio::post(core_->blocking, std::move(step)); }

void Runtime::run_after(std::chrono::milliseconds delay, std::function<void()> step) {
  auto timer = std::make_shared<asio::steady_timer>(core_->io, delay);
  timer->async_wait([timer, step = std::move(step)](const boost::system::error_code& error) {
    if (!error) step();
  });
}

}  // namespace quelto
