#include "shell/window/title_format_cache.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "config/config_file.h"
#include "config/paths.h"

namespace quelto {

namespace {

struct FileStamp {
  std::filesystem::file_time_type time{};
  std::uintmax_t size = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// A missing file counts as time 0 and size 0.
FileStamp stamp_of(const std::filesystem::path& file) {
  std::error_code error;
  FileStamp stamp;
  stamp.time = std::filesystem::last_write_time(file, error);
  if (error) return {};
  stamp.size = std::filesystem::file_size(file, error);
  return error ? FileStamp{} : stamp;
}

}  // namespace

std::optional<std::string> cached_title_format() {
  static std::mutex mutex;
  static std::optional<FileStamp> cached_stamp;
  static std::optional<std::string> cached_format;
  const FileStamp now = stamp_of(config_file_path());
  std::lock_guard lock(mutex);
  if (cached_stamp != now) {
    cached_format = load_config().ui.title_format;
    cached_stamp = now;
  }
  return cached_format;
}

}  // namespace quelto
