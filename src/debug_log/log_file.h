#pragma once
// An append-only log file of time-stamped lines.
#include <filesystem>
#include <string_view>

namespace quelto {

class LogFile {
 public:
  // Creates the folder and opens the file in append mode; a failure is said on standard error
  // ("[debug_log] 无法打开日志文件: " and the reason) and leaves a log that drops every line.
  explicit LogFile(const std::filesystem::path& file);
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile();

  // "[" + local time as YYYY-MM-DD HH:MM:SS.mmm + "] " + message + line break, in one append.
  void append_line(std::string_view message);

 private:
  int fd_ = -1;
};

}  // namespace quelto
