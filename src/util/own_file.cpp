#include "util/own_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "util/fd_write.h"
#include "util/unix_time.h"

namespace quelto {
namespace {

// Another opener may set the same entry aside at the same moment, or something may be planted again
// right after; a few rounds settle either, and more would mean someone keeps planting.
constexpr int kRounds = 3;

const char* kind_of(mode_t mode) {
  if (S_ISLNK(mode)) return "link";
  if (S_ISFIFO(mode)) return "FIFO";
  if (S_ISDIR(mode)) return "folder";
  if (S_ISSOCK(mode)) return "socket";
  return "device";
}

// Moves what stands at `path` out of the way. False, with errno set, when it cannot be moved.
bool set_aside(const std::filesystem::path& path, mode_t mode) {
  std::filesystem::path aside = path;
  aside += fmt::format(".aside-{}-{}", now_unix_secs(), ::getpid());
  if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
    return errno == ENOENT;  // another opener moved it first
  }
  // Between the look and the move another opener may have set the entry aside and made a fresh file,
  // which this move then took: that one goes back, since its opener may hold a lock on it.
  struct stat moved {};
  if (::lstat(aside.c_str(), &moved) == 0 && S_ISREG(moved.st_mode)) {
    (void)::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    return true;
  }
  fmt::print(stderr, "quelto: {} was a {}, not a regular file; moved it to {} and made a new file\n", path.string(),
             kind_of(mode), aside.string());
  return true;
}

}  // namespace

std::expected<int, std::string> open_own_file(const std::filesystem::path& path, OwnFileWrites writes,
                                              unsigned mode) {
  const int append = writes == OwnFileWrites::append ? O_APPEND : 0;
  for (int round = 0; round < kRounds; ++round) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | append,
                          mode);
    struct stat found {};
    if (fd >= 0) {
      if (::fstat(fd, &found) == 0 && S_ISREG(found.st_mode)) {
        // Only the open was to be kept from waiting; writes to a regular file never wait anyway.
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
      }
      ::close(fd);
    } else {
      const int open_error = errno;
      if (::lstat(path.c_str(), &found) != 0 || S_ISREG(found.st_mode)) {
        errno = open_error;
        return std::unexpected(last_os_error());
      }
    }
    if (!set_aside(path, found.st_mode)) return std::unexpected(last_os_error());
  }
  return std::unexpected(fmt::format("{} keeps being replaced by something that is not a regular file", path.string()));
}

}  // namespace quelto
