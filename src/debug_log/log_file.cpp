#include "debug_log/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "util/fd_write.h"

namespace quelto {
namespace {

std::string local_timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return fmt::format("{:%Y-%m-%d %H:%M:%S}.{:03}", local, millis);
}

}  // namespace

LogFile::LogFile(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd_ < 0) std::fprintf(stderr, "[debug_log] 无法打开日志文件: %s\n", last_os_error().c_str());
}

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

void LogFile::append_line(std::string_view message) {
  if (fd_ < 0) return;
  // One write per line on an append-mode file keeps lines from different threads whole.
  (void)write_all(fd_, fmt::format("[{}] {}\n", local_timestamp(), message));
}

}  // namespace quelto
