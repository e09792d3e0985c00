/*
 * Writes bytes to descriptors and files, reporting failures as the system's message. Both file
 * writers send their bytes through write_all and then close the descriptor; the durable one also
 * flushes it and removes the file on failure.
 */
#include "util/fd_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace quelto {

std::string last_os_error() { return std::generic_category().message(errno); }

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<void, std::string> write_file_replacing(const std::filesystem::path& target, std::string_view bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_os_error());
  auto written = write_all(fd, bytes);
  // A close error counts only if the write succeeded; otherwise the earlier message is kept.
  if (::close(fd) != 0 && written) return std::unexpected(last_os_error());
  return written;
}

std::expected<void, std::string> write_durable_file(const std::filesystem::path& path, std::string_view bytes,
                                                    unsigned mode, ExistingEntry existing) {
  const auto create = [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode); };
  int fd = create();
  // Only the entry's name is unlinked. The second create is exclusive too, so an entry that
  // appears in between fails the call.
  if (fd < 0 && errno == EEXIST && existing == ExistingEntry::replace) {
    if (::unlink(path.c_str()) != 0) return std::unexpected(last_os_error());
    fd = create();
  }
  if (fd < 0) return std::unexpected(last_os_error());
  auto written = write_all(fd, bytes);
  // Each message is taken right after the call that failed, before close or unlink can change
  // errno.
  if (written && ::fsync(fd) != 0) written = std::unexpected(last_os_error());
  if (::close(fd) != 0 && written) written = std::unexpected(last_os_error());
  if (!written) ::unlink(path.c_str());
  return written;
}

}  // namespace quelto
