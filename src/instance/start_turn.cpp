#include "instance/start_turn.h"

#include <system_error>
#include <thread>

namespace quelto {

StartTurn StartTurn::wait(const std::filesystem::path& lock_file, std::chrono::milliseconds patience) {
  std::error_code error;
  std::filesystem::create_directories(lock_file.parent_path(), error);
  auto lock = platform::LockFile::open(lock_file);
  if (!lock) return StartTurn(std::nullopt);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    switch (lock->try_lock_exclusive()) {
      case platform::LockFile::Attempt::taken: return StartTurn(std::move(lock));
      case platform::LockFile::Attempt::failed: return StartTurn(std::nullopt);
      case platform::LockFile::Attempt::held_elsewhere: break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return StartTurn(std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace quelto
