#include "runtime/long_wait_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

#include "runtime/runtime.h"
#include "support/wait_until.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::wait_until;

TEST(LongWaitPool, WaitsThatOutnumberTheBlockingPoolLeaveItFree) {
  Runtime runtime(1, 4);
  std::latch person_answers(1);
  std::atomic<int> waiting{0};
  for (int i = 0; i < 5; ++i) {
    runtime.spawn_long_wait([&] {
      ++waiting;
      person_answers.wait();
    });
  }
  ASSERT_TRUE(wait_until([&] { return waiting == 5; }));
  std::promise<void> rendered;
  runtime.spawn_blocking([&] { rendered.set_value(); });
  EXPECT_EQ(rendered.get_future().wait_for(30s), std::future_status::ready);
  person_answers.count_down();
}

TEST(LongWaitPool, AnIdleThreadTakesTheNextStepAndRetiresLater) {
  // Long enough that a loaded machine does not retire the thread between the two steps.
  LongWaitPool pool(8, 2s);
  std::promise<void> first;
  pool.post([&] { first.set_value(); });
  first.get_future().wait();
  ASSERT_TRUE(wait_until([&] { return pool.threads() == 1; }));
  // The step signals before it returns: give its thread the moment to come back to the queue.
  std::this_thread::sleep_for(200ms);
  std::promise<void> second;
  pool.post([&] { second.set_value(); });
  second.get_future().wait();
  EXPECT_EQ(pool.threads(), 1u);
  EXPECT_TRUE(wait_until([&] { return pool.threads() == 0; }));
}

TEST(LongWaitPool, StepsBeyondTheCapQueueAndTheEndRunsThemAll) {
  std::atomic<int> ran{0};
  std::latch release(1);
  {
    LongWaitPool pool(2, 10s);
    for (int i = 0; i < 2; ++i) {
      pool.post([&] {
        release.wait();
        ++ran;
      });
    }
    pool.post([&] { ++ran; });
    ASSERT_TRUE(wait_until([&] { return pool.threads() == 2; }));
    EXPECT_EQ(ran, 0);  // the third step waits for a free thread
    release.count_down();
  }
  EXPECT_EQ(ran, 3);
}

}  // namespace
}  // namespace quelto
