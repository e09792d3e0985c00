/*
 * Lowers the descriptor limit in a forked child, lets raise_descriptor_limit() run there, and
 * reads the result from the exit status.
 */
#include "platform/descriptor_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quelto::platform {
namespace {

// In a child, so that this process keeps its own limit.
TEST(DescriptorLimit, TheSoftLimitRisesToTheHardOne) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit lowered{64, 256};
    // Exit status 2 means the setup failed, 1 a wrong limit, 0 success; _exit skips the test
    // runner's own exit handlers.
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) ::_exit(2);
    raise_descriptor_limit();
    rlimit now{};
    ::getrlimit(RLIMIT_NOFILE, &now);
    ::_exit(now.rlim_cur == 256 && now.rlim_max == 256 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace quelto::platform
