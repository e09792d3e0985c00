#pragma once
// Where the library's waits on the network run: a few threads of its own, started on first use, so
// that a slow mirror or a long installer download never holds a thread of the host's blocking pool.
#include <functional>

namespace bastle {

// Runs the step on the library's long-wait threads; it may wait on the network for as long as its
// own time limits allow.
void run_long_wait(std::function<void()> step);

}  // namespace bastle
