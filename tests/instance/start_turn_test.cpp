// Starts at the same moment take turns: the second waits while the first holds the turn.
#include "instance/start_turn.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
  // While the first holds it, a wait runs out of patience and the start goes on without the turn,
  // passing over the start that holds it.
  const StartTurn impatient = StartTurn::wait(lock_file, {.stopped = 50ms, .ceiling = 50ms});
  EXPECT_FALSE(impatient.held());
  EXPECT_EQ(impatient.passed_over(), ::getpid());

  auto second = std::async(std::launch::async, [&] { return StartTurn::wait(lock_file); });
  EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout) << "the second start waits";
  first.release();
  ASSERT_EQ(second.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(second.get().held());
}

// Another start that takes the turn as run_app does and then runs until it is killed.
pid_t start_holding_the_turn(const std::filesystem::path& lock_file) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    StartTurn turn = StartTurn::wait(lock_file);
    (void)!::write(ready[1], turn.held() ? "1" : "0", 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char held = '0';
  if (child < 0 || ::read(ready[0], &held, 1) != 1 || held != '1') ADD_FAILURE() << "the other start holds no turn";
  ::close(ready[0]);
  return child;
}

void end_process(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(StartTurn, AStartWaitsOnWhileTheHolderRunsAndTakesTheTurnWhenItDies) {
  TempDir folder;
  const auto lock_file = folder.path() / "start.lock";
  const pid_t holder = start_holding_the_turn(lock_file);
  ASSERT_GT(holder, 0);
  // A holder that runs is waited for beyond the patience for a stopped one, and the wait is told.
  std::promise<std::optional<pid_t>> told;
  auto waiting = std::async(std::launch::async, [&] {
    return StartTurn::wait(lock_file, {.stopped = 100ms, .ceiling = 30s, .quiet = 100ms},
                           [&](std::optional<pid_t> waited_for) { told.set_value(waited_for); });
  });
  EXPECT_EQ(waiting.wait_for(600ms), std::future_status::timeout) << "the start waits while the holder runs";
  auto notice = told.get_future();
  const bool was_told = notice.wait_for(10s) == std::future_status::ready;
  end_process(holder);
  ASSERT_TRUE(was_told) << "the wait is told";
  EXPECT_EQ(notice.get(), holder);
  ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
  const StartTurn turn = waiting.get();
  EXPECT_TRUE(turn.held());
  EXPECT_EQ(turn.passed_over(), std::nullopt);
}

TEST(StartTurn, AStoppedHolderIsPassedOver) {
  TempDir folder;
  const auto lock_file = folder.path() / "start.lock";
  const pid_t holder = start_holding_the_turn(lock_file);
  ASSERT_GT(holder, 0);
  ::kill(holder, SIGSTOP);
  auto waiting = std::async(std::launch::async, [&] { return StartTurn::wait(lock_file, {.stopped = 100ms, .ceiling = 30s}); });
  const bool ready = waiting.wait_for(10s) == std::future_status::ready;
  end_process(holder);
  ASSERT_TRUE(ready) << "a stopped holder makes no progress";
  const StartTurn turn = waiting.get();
  EXPECT_FALSE(turn.held());
  EXPECT_EQ(turn.passed_over(), holder);
}

TEST(StartTurn, NoUsableLockFileMeansNoTurnToWaitFor) {
  TempDir folder;
  const auto blocked = folder.path() / "file";
  std::ofstream(blocked) << "not a folder";
  EXPECT_FALSE(StartTurn::wait(blocked / "start.lock").held());
}

}  // namespace
}  // namespace quelto
