/*
 * Appends timestamped lines to a log file that is opened, with its folder created if needed, at
 * the first append_line and not in the constructor. One mutex covers opening and writing, so
 * threads share one descriptor and their lines do not mix.
 */
#include "debug_log/log_file.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "util/fd_write.h"
#include "util/local_time.h"
#include "util/own_file.h"

namespace quelto {
namespace {

// Milliseconds are padded to three digits, so 7 prints as .007.
std::string local_timestamp() {
  const LocalMoment now = local_now();
  return fmt::format("{:%Y-%m-%d %H:%M:%S}.{:03}", now.time, now.millis);
}

}  // namespace

LogFile::LogFile(std::filesystem::path file) : file_(std::move(file)) {}

int LogFile::open_file() {
  if (fd_ >= 0) return fd_;
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  if (error) {
    std::fprintf(stderr, "[debug_log] 无法打开日志文件: %s\n", error.message().c_str());
    return -1;
  }
  auto opened = open_own_file(file_, OwnFileWrites::append);
  if (!opened) {
    std::fprintf(stderr, "[debug_log] 无法打开日志文件: %s\n", opened.error().c_str());
    return -1;
  }
  // Set only on success: after a failed open fd_ stays negative and the next line tries again.
  fd_ = *opened;
  return fd_;
}

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

void LogFile::append_line(std::string_view message) {
  // The time is taken before the lock, so lines may land slightly out of time order.
  const std::string line = fmt::format("[{}] {}\n", local_timestamp(), message);
  const std::lock_guard lock(mutex_);
  if (const int fd = open_file(); fd >= 0) (void)write_all(fd, line);
}

}  // namespace quelto
