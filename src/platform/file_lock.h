#pragma once
// An advisory whole-file lock (flock) shared by every instance of the program on this machine.
// flock locks belong to the open file, so two opens in one process also exclude each other.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quelto::platform {

class LockFile {
 public:
  enum class Attempt { taken, held_elsewhere, failed };

  // Opens the file for writing, creating it when missing; its contents are left untouched. The open
  // follows no link and never waits; what is not a regular file is set aside (see open_own_file).
  // The operating system's message when it cannot be opened (for example when its folder does not
  // exist).
  static std::expected<LockFile, std::string> open(const std::filesystem::path& path);

  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile();  // closing releases the lock when it is held

  // One exclusive lock request that does not wait.
  Attempt try_lock_exclusive();
  // Waits until the exclusive lock is taken; false when the system refuses it.
  bool lock_exclusive();
  bool holds_lock() const { return locked_; }
  // Replaces the file's contents with `text`; false when the write fails.
  bool replace_contents(std::string_view text);

 private:
  explicit LockFile(int fd) : fd_(fd) {}
  void close_file();

  int fd_ = -1;
  bool locked_ = false;
};

}  // namespace quelto::platform
