#pragma once
// Starts that run at the same moment take turns. A file manager that opens two selected documents
// starts two processes at once: each would probe, find no instance yet and open a window of its own.
// The turn is held from the probe until this process can take a hand-off itself and show it (its
// server answers, its record names it, its window and browser are up), so the next start finds it
// and hands over, and never to a start whose browser then fails.
#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/file_lock.h"

namespace quelto {

class StartTurn {
 public:
  // Waits until no other start holds the turn (an exclusive lock on `lock_file`), for `patience` at
  // the most: a start that got stuck holding it must not keep every later start from running.
  // Without a usable lock file there is no turn to take and the start goes on at once.
  static StartTurn wait(const std::filesystem::path& lock_file,
                        std::chrono::milliseconds patience = std::chrono::seconds(30));

  bool held() const { return lock_ && lock_->holds_lock(); }
  // Lets the next start go; also when this object goes.
  void release() { lock_.reset(); }

 private:
  explicit StartTurn(std::optional<platform::LockFile> lock) : lock_(std::move(lock)) {}
  std::optional<platform::LockFile> lock_;
};

}  // namespace quelto
