#pragma once
// Where engine downloads run: two threads of their own, so that waits on slow
// mirrors never hold a thread of the blocking pool that reads and renders need.
#include <functional>

namespace quelto {

// Runs the step on a download thread; steps beyond the two running wait their
// turn in order.
void run_download(std::function<void()> step);

}  // namespace quelto
