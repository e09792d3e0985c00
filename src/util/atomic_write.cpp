#include "util/atomic_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include <fmt/format.h>

#include "util/fd_write.h"

namespace quelto {
namespace {

// Writes and flushes the whole text into a fresh file at `path`.
std::expected<void, std::string> write_durably(const std::filesystem::path& path, std::string_view contents,
                                               unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(last_os_error());
  auto result = write_all(fd, contents);
  if (result && ::fsync(fd) != 0) result = std::unexpected(last_os_error());
  if (::close(fd) != 0 && result) result = std::unexpected(last_os_error());
  return result;
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::string_view contents, TempFileCounter& counter,
                                                       unsigned mode) {
  if (const auto folder = target.parent_path(); !folder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  std::filesystem::path temporary = target;
  temporary += fmt::format(".tmp.{}.{}", ::getpid(), counter.take());

  auto result = write_durably(temporary, contents, mode);
  if (result && ::rename(temporary.c_str(), target.c_str()) != 0) result = std::unexpected(last_os_error());
  // unlink, not remove: a folder that happens to carry the temporary name is not ours to delete.
  if (!result) ::unlink(temporary.c_str());
  return result;
}

std::expected<void, std::string> keep_corrupt_copy(const std::filesystem::path& state_file, std::string_view content) {
  static TempFileCounter corrupt_copies;
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::filesystem::path aside = state_file;
  aside += fmt::format(".corrupt-{}", seconds);
  return write_file_atomically(aside, content, corrupt_copies);
}

}  // namespace quelto
