#pragma once
// The Asio side of the runtime; included only by the runtime's and the server core's own sources.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace quelto {

// One event loop per I/O thread, each with its own poller. A shared loop let one thread's poll hand
// out a turn's worth of ready sockets while the other thread waited on the same queue, so under many
// busy connections some waited for several turns; each connection now lives on one loop for its life.
// An io_context whose pending handlers can be destroyed before its services are: see ~Runtime.
struct LoopContext : boost::asio::io_context {
  using boost::asio::io_context::io_context;
  using boost::asio::execution_context::shutdown;
};

struct EventLoop {
  EventLoop();

  LoopContext io{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
};

struct RuntimeCore {
  RuntimeCore(std::size_t io_threads, std::size_t blocking_threads);

  // The loops in turn, so that connections and timers spread evenly over the I/O threads.
  boost::asio::io_context& next_loop();

  std::vector<std::unique_ptr<EventLoop>> loops;
  std::atomic<std::size_t> turn{0};
  boost::asio::thread_pool blocking;
  std::vector<std::thread> io_threads;
};

}  // namespace quelto
