/*
 * Checks that log lines are stamped and appended, and that a log file which cannot be opened is
 * reported on stderr and tried again.
 */
#include "debug_log/log_file.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "support/scoped_env.h"

namespace quelto {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(LogFile, AppendsTimeStampedLinesAcrossOpenings) {
  TempDir dir;
  const auto file = dir.path() / "logs" / "quelto-debug.log";
  // Each line uses a new LogFile, so the second opening must keep what the first one wrote.
  LogFile(file).append_line("first");
  LogFile(file).append_line("第二");

  const std::string stamp = R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] )";
  const std::string log = read_file(file);
  EXPECT_TRUE(RE2::FullMatch(log, stamp + "first\n" + stamp + "第二\n")) << log;
}

TEST(LogFile, UnopenableFileIsReportedForEachLineUntilItCanBeOpened) {
  TempDir dir;
  const auto blocker = dir.path() / "logs";
  write_file(blocker, "a file where the folder should be");
  LogFile log(blocker / "quelto-debug.log");
  ::testing::internal::CaptureStderr();
  log.append_line("lost");
  log.append_line("lost too");
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Two lost lines must give exactly two messages.
  EXPECT_TRUE(RE2::FullMatch(said, R"((\[debug_log\] 无法打开日志文件: [^\n]+\n){2})")) << said;

  std::filesystem::remove(blocker);
  // The same object recovers once the path is free. The pattern spans the whole file, so the lost
  // lines are not written later.
  log.append_line("kept");
  EXPECT_TRUE(RE2::PartialMatch(read_file(blocker / "quelto-debug.log"), R"(^\[[^\]]+\] kept\n$)"));
}

}  // namespace
}  // namespace quelto
