/*
 * Opens a lock file and retries its exclusive lock until the attempt ends otherwise than held
 * elsewhere or the time is up.
 */
#include "config/state_file_lock.h"

#include <chrono>
#include <thread>

namespace quelto {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr auto kGiveUpAfter = std::chrono::seconds(2);

}  // namespace

std::optional<platform::LockFile> lock_state_file(const std::filesystem::path& lock_path) {
  auto file = platform::LockFile::open(lock_path);
  if (!file) return std::nullopt;
  // A steady clock keeps changes of the system time from stretching or cutting the wait.
  const auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
  while (file->try_lock_exclusive() == platform::LockFile::Attempt::held_elsewhere &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::move(*file);
}

}  // namespace quelto
