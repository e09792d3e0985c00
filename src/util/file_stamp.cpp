/*
 * Reads a file's size and modification time with stat, which follows links.
 */
#include "util/file_stamp.h"

#include <sys/stat.h>

namespace quelto {

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat info{};
  // A negative time would wrap to a huge number in the unsigned conversion below.
  if (::stat(path.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0) return std::nullopt;
  return FileStamp{.mtime_ms = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000 +
                               static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 1'000'000,
                   .size = static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace quelto
