#pragma once
// The Asio side of the runtime; included only by the runtime's and the server core's own sources.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <thread>
#include <vector>

namespace quelto {

struct RuntimeCore {
  explicit RuntimeCore(std::size_t blocking_threads) : blocking(blocking_threads) {}

  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  boost::asio::thread_pool blocking;
  std::vector<std::thread> io_threads;
};

}  // namespace quelto
