/*
 * Owns one open descriptor and remembers whether its flock is held. Moving hands over both, and
 * closing gives up both.
 */
#include "platform/file_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "util/fd_write.h"
#include "util/own_file.h"

namespace quelto::platform {

std::expected<LockFile, std::string> LockFile::open(const std::filesystem::path& path) {
  auto fd = open_own_file(path);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return LockFile(*fd);
}

// The source is left with -1 and no lock, so its destructor closes nothing.
LockFile::LockFile(LockFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), locked_(std::exchange(other.locked_, false)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    // The old descriptor is closed first, or it would leak together with its lock.
    close_file();
    fd_ = std::exchange(other.fd_, -1);
    locked_ = std::exchange(other.locked_, false);
  }
  return *this;
}

LockFile::~LockFile() { close_file(); }

void LockFile::close_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  locked_ = false;
}

bool LockFile::lock_exclusive() {
  int result = 0;
  // A signal can interrupt the wait without deciding anything, so the request is repeated.
  do {
    result = ::flock(fd_, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  locked_ = result == 0;
  return locked_;
}

LockFile::Attempt LockFile::try_lock_exclusive() {
  int result = 0;
  do {
    result = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    locked_ = true;
    return Attempt::taken;
  }
  // EWOULDBLOCK means another open file holds the lock; other errors are failures.
  return errno == EWOULDBLOCK ? Attempt::held_elsewhere : Attempt::failed;
}

bool LockFile::replace_contents(std::string_view text) {
  // Truncating does not move the file position, so without the seek a second write would leave a
  // gap of zero bytes at the start.
  return ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0 && write_all(fd_, text).has_value();
}

}  // namespace quelto::platform
