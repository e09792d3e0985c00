#pragma once
// Where the library's own background work runs (an installer download, a feedback refresh, a read
// receipt): a long-wait pool of its own, so that no such wait holds a thread of the host's blocking
// pool. Handlers the host binds use the host runtime's long waits instead.
#include <functional>

namespace bastle {

void run_long_wait(std::function<void()> step);

}  // namespace bastle
