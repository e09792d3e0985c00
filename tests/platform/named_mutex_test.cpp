/*
 * Exercises a named mutex backed by a folder that an environment variable selects. Ownership lasts
 * as long as the process, so the tests need a second process: MutexHolder forks one that inherits
 * the environment, and so the folder, and reports over a pipe whether it got the mutex. The rest
 * covers how names become file names and which folders are refused.
 */
#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/scoped_env.h"

namespace quelto::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// A child process that takes the mutex, says so through a pipe and waits to be ended.
class MutexHolder {
 public:
  explicit MutexHolder(const std::string& name) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      const auto taken = create_named_mutex(name);
      const char answer = taken && *taken == MutexCreation::created ? 'y' : 'n';
      (void)!::write(ready[1], &answer, 1);
      while (true) ::pause();
    }
    ::close(ready[1]);
    // With the parent's write end closed, a child that dies before answering gives end of file
    // here, not a hang, and the answer stays 'n'.
    char answer = 'n';
    holding_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
  }
  MutexHolder(const MutexHolder&) = delete;
  MutexHolder& operator=(const MutexHolder&) = delete;
  ~MutexHolder() { end(SIGTERM); }

  void end(int signal) {
    // Guards against kill(-1), which would signal every process we may signal. Waiting for the
    // child means it is gone when this returns, and resetting the pid makes the destructor's call
    // do nothing.
    if (child_ <= 0) return;
    ::kill(child_, signal);
    ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }
  bool holding() const { return holding_; }

 private:
  pid_t child_ = -1;
  bool holding_ = false;
};

class NamedMutexTest : public ::testing::Test {
 protected:
  TempDir root_;
  // Declared after root_, whose path it reads.
  ScopedEnv env_{{"QUELTO_PLATFORM_MUTEX_DIR", (root_.path() / "mutex").string()}};
};

TEST_F(NamedMutexTest, SecondCreateInTheSameProcessFindsItHeld) {
  EXPECT_EQ(create_named_mutex("Local\\quelto-inst-1"), MutexCreation::created);
  EXPECT_EQ(create_named_mutex("Local\\quelto-inst-1"), MutexCreation::already_exists);
  EXPECT_EQ(create_named_mutex("Local\\quelto-inst-2"), MutexCreation::created);
}

TEST_F(NamedMutexTest, HeldByAnotherProcessUntilItEndsEvenByKill9) {
  for (const int signal : {SIGKILL, SIGTERM}) {
    // The signal number keeps the rounds apart: this process still holds the first round's mutex
    // when the second begins.
    const std::string name = "Local\\quelto-file-" + std::to_string(signal);
    MutexHolder holder(name);
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(create_named_mutex(name), MutexCreation::already_exists);
    holder.end(signal);
    EXPECT_EQ(create_named_mutex(name), MutexCreation::created) << "signal " << signal;
  }
}

TEST_F(NamedMutexTest, NamesStayInsideTheFolderAndApart) {
  EXPECT_EQ(mutex_file_name("Local\\quelto-inst-1"), "Local%5Cquelto-inst-1");
  EXPECT_EQ(mutex_file_name("../x"), "..%2Fx");
  EXPECT_EQ(mutex_file_name(".."), "%..");
  // The percent sign must be escaped too, or "a/b", which becomes "a%2Fb", would share a file with
  // the other name.
  EXPECT_NE(mutex_file_name("a/b"), mutex_file_name("a%2Fb"));
  ASSERT_EQ(create_named_mutex("../escape"), MutexCreation::created);
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "escape"));
}

TEST_F(NamedMutexTest, RefusesAFolderOthersCanWrite) {
  // The folder is made beforehand and opened with chmod, since the umask would trim the mode it is
  // created with.
  const auto folder = root_.path() / "mutex";
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0777);
  const auto result = create_named_mutex("Local\\x");
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().find("not a private folder"), std::string::npos);
}

}  // namespace
}  // namespace quelto::platform
