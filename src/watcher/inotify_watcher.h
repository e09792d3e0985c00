#pragma once
// The native folder watcher on inotify: one watch per folder, non-recursive, reported from its own
// thread as create, modify and remove events of the folder's entries.
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "watcher/watch_message.h"

namespace quelto {

class InotifyWatcher {
 public:
  // Fails when the system gives no inotify instance.
  [[nodiscard]] static std::expected<std::unique_ptr<InotifyWatcher>, std::string> create(FileEventCallback report);
  InotifyWatcher(const InotifyWatcher&) = delete;
  InotifyWatcher& operator=(const InotifyWatcher&) = delete;
  ~InotifyWatcher();  // stops and joins its thread

  // The system's error on failure; std::errc::no_space_on_device when the user's watches ran out.
  [[nodiscard]] std::expected<void, std::error_code> watch_folder(const std::filesystem::path& folder);
  bool unwatch_folder(const std::filesystem::path& folder);

 private:
  InotifyWatcher(int inotify_fd, int wake_fd, FileEventCallback report);
  void run();
  void report_events(const char* bytes, std::size_t size);

  const int inotify_fd_;
  const int wake_fd_;
  FileEventCallback report_;
  std::mutex mutex_;
  std::map<int, std::filesystem::path> folders_;  // by watch descriptor; guarded by mutex_
  std::thread thread_;
};

}  // namespace quelto
