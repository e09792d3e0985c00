#pragma once
// An append-only log file of time-stamped lines.
#include <filesystem>
#include <mutex>
#include <string_view>

namespace quelto {

class LogFile {
 public:
  // Nothing is opened until the first line.
  explicit LogFile(std::filesystem::path file);
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile();

  // "[" + local time as YYYY-MM-DD HH:MM:SS.mmm + "] " + message + line break, in one append. The
  // first line creates the folder and opens the file in append mode; while that fails, each line
  // is dropped after saying so on standard error ("[debug_log] 无法打开日志文件: " and the reason),
  // and the next line tries again. Safe from any thread.
  void append_line(std::string_view message);

 private:
  // The open file, opening it when needed; -1 after reporting why it cannot be.
  int open_file();

  const std::filesystem::path file_;
  std::mutex mutex_;
  int fd_ = -1;
};

}  // namespace quelto
