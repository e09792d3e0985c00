#pragma once
// A job: work that blocks, its result handed to the awaiting handler. Short work runs on the blocking
// pool; work that waits on a person or on the network runs as a long wait.
#include <utility>

#include "runtime/runtime.h"

namespace quelto {

template <typename Work, typename Done>
void run_blocking_job(Runtime& runtime, Work work, Done done) {
  runtime.spawn_blocking([work = std::move(work), done = std::move(done)]() mutable { done(work()); });
}

template <typename Work, typename Done>
void run_long_wait_job(Runtime& runtime, Work work, Done done) {
  runtime.spawn_long_wait([work = std::move(work), done = std::move(done)]() mutable { done(work()); });
}

}  // namespace quelto
