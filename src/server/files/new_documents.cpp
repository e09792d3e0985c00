/*
 * Creates empty files without overwriting, leaving it to the kernel to decide atomically whether
 * the name is free.
 */
#include "server/files/new_documents.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quelto {

namespace fs = std::filesystem;

std::expected<void, std::error_code> create_new_file(const fs::path& path) {
  // O_EXCL makes the existence check and the creation one step; dropping it would let two requests
  // both believe they created the file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  ::close(fd);
  return {};
}

std::expected<Creation, std::error_code> ensure_md_file(const fs::path& path) {
  std::error_code error;
  if (fs::is_regular_file(path, error)) return Creation::existed;
  fs::create_directories(path.parent_path(), error);
  if (error) return std::unexpected(error);
  auto created = create_new_file(path);
  if (created) return Creation::created;
  // Another writer may have won since the first check; a regular file there now counts as existed,
  // anything else stays an error.
  if (created.error() == std::errc::file_exists && fs::is_regular_file(path, error)) {
    return Creation::existed;
  }
  return std::unexpected(created.error());
}

}  // namespace quelto
