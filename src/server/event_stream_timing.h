#pragma once
#include <chrono>

namespace quelto {

// How an event stream paces itself.
struct EventStreamTiming {
  // Quiet time after which the stream writes its keep-alive comment.
  std::chrono::milliseconds keep_alive{15000};
  // How long one write may wait on a reader that has stopped reading; then the stream ends, so
  // that a stuck page holds neither a connection nor its place among the tab's listeners.
  std::chrono::milliseconds write_deadline{10000};
};

}  // namespace quelto
