#include "bastle/lib/long_waits.h"

#include "runtime/long_wait_pool.h"

namespace bastle {

void run_long_wait(std::function<void()> step) {
  // Never destroyed: its threads may still run when static objects are torn down.
  static auto* const pool = new quelto::LongWaitPool();
  pool->post(std::move(step));
}

}  // namespace bastle
