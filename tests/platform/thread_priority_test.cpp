#include "platform/thread_priority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

namespace quelto::platform {
namespace {

int own_priority() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); }

// Only the calling thread yields: the rest of the process keeps its priority.
TEST(ThreadPriority, LowersTheCallingThreadAlone) {
  const int before = own_priority();
  int lowered = before;
  std::thread([&] {
    lower_this_thread_priority();
    lowered = own_priority();
  }).join();
  EXPECT_GT(lowered, before);
  EXPECT_EQ(own_priority(), before);
}

}  // namespace
}  // namespace quelto::platform
