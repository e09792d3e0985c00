#pragma once
// Another process that holds an exclusive flock on a file, as a second running instance would.
#include <sys/types.h>

#include <filesystem>

namespace quelto::testing {

class LockHeldByOtherProcess {
 public:
  // Returns once the child holds the lock on `path` (created when missing).
  explicit LockHeldByOtherProcess(const std::filesystem::path& path);
  LockHeldByOtherProcess(const LockHeldByOtherProcess&) = delete;
  LockHeldByOtherProcess& operator=(const LockHeldByOtherProcess&) = delete;
  // Lets the child go and waits for it.
  ~LockHeldByOtherProcess();

  bool holding() const { return holding_; }

 private:
  pid_t child_ = -1;
  int release_fd_ = -1;
  bool holding_ = false;
};

}  // namespace quelto::testing
