// Starts at the same moment take turns: the second waits while the first holds the turn.
#include "instance/start_turn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

#include "support/scoped_env.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

TEST(StartTurn, ASecondStartWaitsForTheFirstToLetGo) {
  TempDir folder;
  const auto lock_file = folder.path() / "local" / "start.lock";  // its folder is made when missing
  StartTurn first = StartTurn::wait(lock_file);
  ASSERT_TRUE(first.held());
  // While the first holds it, a wait runs out of patience and the start goes on without the turn.
  EXPECT_FALSE(StartTurn::wait(lock_file, 50ms).held());

  auto second = std::async(std::launch::async, [&] { return StartTurn::wait(lock_file, 30s); });
  EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout) << "the second start waits";
  first.release();
  ASSERT_EQ(second.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(second.get().held());
}

TEST(StartTurn, NoUsableLockFileMeansNoTurnToWaitFor) {
  TempDir folder;
  const auto blocked = folder.path() / "file";
  std::ofstream(blocked) << "not a folder";
  EXPECT_FALSE(StartTurn::wait(blocked / "start.lock", 30s).held());
}

}  // namespace
}  // namespace quelto
