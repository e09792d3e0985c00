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
  LogFile(file).append_line("first");
  LogFile(file).append_line("第二");

  const std::string stamp = R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] )";
  const std::string log = read_file(file);
  EXPECT_TRUE(RE2::FullMatch(log, stamp + "first\n" + stamp + "第二\n")) << log;
}

TEST(LogFile, UnopenableFileIsReportedOnStandardErrorAndLinesAreDropped) {
  TempDir dir;
  write_file(dir.path() / "logs", "a file where the folder should be");
  ::testing::internal::CaptureStderr();
  LogFile log(dir.path() / "logs" / "quelto-debug.log");
  log.append_line("lost");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[debug_log] 无法打开日志文件: Not a directory\n");
}

}  // namespace
}  // namespace quelto
