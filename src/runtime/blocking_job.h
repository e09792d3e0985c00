#pragma once
// A job: work that blocks, run on the blocking pool, its result handed to the awaiting handler.
#include <utility>

#include "runtime/runtime.h"

namespace quelto {

template <typename Work, typename Done>
void run_blocking_job(Runtime& runtime, Work work, Done done) {
  runtime.spawn_blocking([work = std::move(work), done = std::move(done)]() mutable { done(work()); });
}

}  // namespace quelto
