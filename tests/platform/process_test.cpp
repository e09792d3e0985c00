/*
 * Runs real child processes to pin how they are started, fed, timed out and ended. run_and_capture
 * waits and returns output with an exit code, while spawn_detached only starts, so its effects are
 * polled for with wait_until. Children report through files in a temporary folder, mostly their
 * pids, which pid_alive then follows. The test of process end starts this same binary again,
 * because ending the process would otherwise end the test run.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/run_binary.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"

namespace quelto::platform {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempDir;

class LinuxProcessTest : public ::testing::Test {
 protected:
  ScopedEnv env_{{"QUELTO_PLATFORM", "linux"}};
};

TEST_F(LinuxProcessTest, CapturesOutputAndExitCodeAndFeedsInput) {
  const std::vector<std::string> cat{"cat"};
  // cat stops only at end of input, so the child's input must be closed once the text is written.
  const auto echoed = run_and_capture(cat, 5s, "line one\nline two\n");
  ASSERT_TRUE(echoed.has_value()) << echoed.error();
  EXPECT_EQ(echoed->output, "line one\nline two\n");
  EXPECT_EQ(echoed->exit_code, 0);

  const std::vector<std::string> failing{"sh", "-c", "printf out; printf err >&2; exit 3"};
  const auto failed = run_and_capture(failing, 5s);
  // A failing exit code is still a result; the error side is for programs that could not be run.
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->output, "out");  // standard error is not mixed in
  EXPECT_EQ(failed->exit_code, 3);
  EXPECT_FALSE(failed->timed_out);
}

TEST_F(LinuxProcessTest, ArgumentsAreNeverAShellCommand) {
  const std::vector<std::string> echo{"echo", "$HOME; rm -rf x", "`id`"};
  const auto run = run_and_capture(echo, 5s);
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->output, "$HOME; rm -rf x `id`\n");
}

TEST_F(LinuxProcessTest, TimeOutKillsTheChildAndWhatItStarted) {
  TempDir dir;
  const auto marker = dir.path() / "grandchild-ran";
  const auto grandchild_pid = dir.path() / "grandchild-pid";
  // The grandchild would leave a marker long after the time-out if it survived the kill. The time-out
  // leaves a loaded machine time to start the shell; a run that waited for either sleep takes 10 s.
  const std::vector<std::string> slow{
      "sh", "-c",
      "sh -c 'sleep 10; touch " + marker.string() + "' & echo $! > " + grandchild_pid.string() +
          "; echo started; sleep 30"};
  const auto begin = std::chrono::steady_clock::now();
  const auto run = run_and_capture(slow, 2s);
  const auto took = std::chrono::steady_clock::now() - begin;
  ASSERT_TRUE(run.has_value());
  EXPECT_TRUE(run->timed_out);
  // A run that was timed out has no exit code of its own and reports -1, but the output read so
  // far is kept.
  EXPECT_EQ(run->exit_code, -1);
  ASSERT_EQ(run->output, "started\n");  // so the grandchild's pid was written before
  // Between the 2 s limit and the 10 s sleep, so waiting for the grandchild would fail here.
  EXPECT_LT(took, 9s);
  const pid_t grandchild = std::stoi(testing::read_file(grandchild_pid));
  EXPECT_TRUE(testing::wait_until([&] { return !pid_alive(grandchild); })) << "the grandchild outlived the kill";
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// Both ways of starting must report a program that cannot be found to the caller, and the captured
// run must name it.
TEST_F(LinuxProcessTest, MissingProgramIsAnErrorNotAHang) {
  const std::vector<std::string> missing{"quelto-no-such-program"};
  const auto run = run_and_capture(missing, 5s);
  ASSERT_FALSE(run.has_value());
  EXPECT_NE(run.error().find("quelto-no-such-program"), std::string::npos);
  EXPECT_FALSE(spawn_detached(missing).has_value());
}

TEST_F(LinuxProcessTest, DetachedStartRunsWithTheAddedEnvironment) {
  TempDir dir;
  const auto out = dir.path() / "out";
  // The second "sh" becomes $0, which makes the output path $1.
  const std::vector<std::string> writer{"sh", "-c", "printf %s \"$QUELTO_NEW_FILE\" > \"$1\"", "sh", out.string()};
  ASSERT_TRUE(spawn_detached(writer, {{"QUELTO_NEW_FILE", "7"}}).has_value());
  // The shell creates the file before printf fills it, so the wait is for the content and not for
  // the file to exist.
  EXPECT_TRUE(testing::wait_until([&] { return testing::read_file(out) == "7"; })) << testing::read_file(out);
}

TEST_F(LinuxProcessTest, PidAliveFollowsTheProcess) {
  EXPECT_TRUE(pid_alive(::getpid()));
  EXPECT_FALSE(pid_alive(0));
  const pid_t child = ::fork();
  // _exit keeps the child from running the rest of the tests or the parent's exit handlers.
  if (child == 0) ::_exit(0);
  // Ended but not yet collected: a zombie is not alive.
  EXPECT_TRUE(testing::wait_until([&] { return !pid_alive(child); }));
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(pid_alive(child));
}

// Set by the outer test and read by the worker, it carries the path of the file for the child's
// pid.
constexpr const char* kPidFileVariable = "QUELTO_TEST_DIALOG_PID_FILE";

// Not a test of its own: the body of the process of the test below, which starts this binary with
// the variable set. A child waits the way a dialog waits for its person while the process ends.
TEST(ProcessEndWorker, DISABLED_EndsWhileAChildWaits) {
  // Without the variable the worker has no file to write, so a plain run with disabled tests
  // turned on skips it.
  const char* pid_file = std::getenv(kPidFileVariable);
  if (pid_file == nullptr) GTEST_SKIP();
  // The thread blocks for up to an hour and is never joined, so only end_process can end the
  // child. The shell writes its own pid and then becomes sleep through exec, which keeps that pid.
  std::thread([pid_file] {
    const std::vector<std::string> waiting{"sh", "-c", std::string("echo $$ > ") + pid_file + "; exec sleep 60"};
    (void)run_and_capture(waiting, std::chrono::hours(1));
  }).detach();
  // The child must be running before the process ends, or there would be nothing to clean up.
  ASSERT_TRUE(testing::wait_until([&] { return !testing::read_file(pid_file).empty(); }));
  end_process(0);
}

TEST(ProcessEnd, AChildStillWaitingEndsWithTheProcess) {
  TempDir dir;
  const auto pid_file = dir.path() / "dialog-pid";
  // The filter selects only the worker, so the new process does not start this test again.
  const testing::BinaryRun run = testing::run_binary(
      std::filesystem::read_symlink("/proc/self/exe"),
      {"--gtest_filter=ProcessEndWorker.*", "--gtest_also_run_disabled_tests"},
      {{"QUELTO_PLATFORM", "linux"}, {"PATH", std::getenv("PATH")}, {kPidFileVariable, pid_file.string()}}, dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const pid_t dialog = std::stoi(testing::read_file(pid_file));
  EXPECT_TRUE(testing::wait_until([&] { return !pid_alive(dialog); })) << "the child outlived the program";
}

TEST(ProcessPaths, OwnExecutableAndPathArguments) {
  EXPECT_TRUE(std::filesystem::is_regular_file(own_exe_path()));
  TempDir dir;
  testing::write_file(dir.path() / "-rf.md", "x");
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const auto argument = path_argument("-rf.md");
  // Restored before the assertions, so that a failure cannot leave later tests in a folder that is
  // being removed.
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(argument.has_value());
  // The absolute path starts with a slash, so a program given it cannot take "-rf.md" for options.
  // canonical is needed because the temporary folder may be reached through a symbolic link.
  EXPECT_EQ(*argument, (std::filesystem::canonical(dir.path()) / "-rf.md").string());
  EXPECT_FALSE(path_argument(dir.path() / "missing.md").has_value());
}

}  // namespace
}  // namespace quelto::platform
