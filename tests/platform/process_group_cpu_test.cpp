// The processor time of a process group, as a wait for a slow child reads it.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/process_group_cpu.h"

namespace quelto::platform {
namespace {

TEST(ProcessGroupCpu, StatLinesGiveTheGroupAndTheUserAndSystemTicks) {
  struct Case {
    const char* line;
    std::optional<pid_t> group;
    std::uint64_t ticks;
  };
  const Case cases[] = {
      {"4242 (chromium) S 1 4242 4242 0 -1 4194560 100 0 0 0 25 7 0 0 20 0 9 0", 4242, 32},
      // A command name may hold spaces and parentheses of its own.
      {"77 (a b) (c) R 1 70 70 0 -1 0 0 0 0 0 3 4 0 0", 70, 7},
      {"77 (no closing S 1 70 70 0 -1 0 0 0 0 0 3 4", std::nullopt, 0},
      {"77 (short) S 1 70", std::nullopt, 0},
      {"77 (text) S 1 x 70 0 -1 0 0 0 0 0 3 4 0 0", std::nullopt, 0},
  };
  for (const auto& [line, group, ticks] : cases) {
    SCOPED_TRACE(line);
    const auto parsed = parse_stat_line(line);
    ASSERT_EQ(parsed.has_value(), group.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->group, *group);
    EXPECT_EQ(parsed->ticks, ticks);
  }
}

TEST(ProcessGroupCpu, CountsTheLiveGroupsOnly) {
  EXPECT_TRUE(process_group_cpu_ticks(::getpgrp()).has_value());
  // Process ids are below 2^22 on Linux: no group has this one.
  EXPECT_FALSE(process_group_cpu_ticks(1 << 30).has_value());
}

}  // namespace
}  // namespace quelto::platform
