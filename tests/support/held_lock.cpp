#include "support/held_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quelto::testing {

LockHeldByOtherProcess::LockHeldByOtherProcess(const std::filesystem::path& path) {
  int ready[2];
  int release[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return;
  if (::pipe2(release, O_CLOEXEC) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  child_ = ::fork();
  if (child_ == 0) {
    // Only async-signal-safe calls in the child of a threaded test process. The child must not keep
    // the parent's end of the release pipe, or its read would never see the end of it.
    ::close(ready[0]);
    ::close(release[1]);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0666);
    const char status = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    (void)::write(ready[1], &status, 1);
    char ignored;
    (void)::read(release[0], &ignored, 1);  // returns when the parent closes its end
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_fd_ = release[1];
  char status = 'n';
  holding_ = child_ > 0 && ::read(ready[0], &status, 1) == 1 && status == 'y';
  ::close(ready[0]);
}

LockHeldByOtherProcess::~LockHeldByOtherProcess() {
  if (release_fd_ >= 0) ::close(release_fd_);
  if (child_ > 0) ::waitpid(child_, nullptr, 0);
}

}  // namespace quelto::testing
