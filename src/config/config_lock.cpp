#include "config/config_lock.h"

#include <chrono>
#include <thread>

#include "config/paths.h"

namespace quelto {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr auto kGiveUpAfter = std::chrono::seconds(2);

}  // namespace

std::filesystem::path config_lock_path() {
  return config_file_path().replace_extension("json.lock");
}

std::optional<platform::LockFile> lock_config_file() {
  std::optional<platform::LockFile> file = platform::LockFile::open(config_lock_path());
  if (!file) return file;
  const auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
  while (file->try_lock_exclusive() == platform::LockFile::Attempt::held_elsewhere &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
  }
  return file;
}

}  // namespace quelto
