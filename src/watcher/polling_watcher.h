#pragma once
// Looks at its registered files and folders once per interval and reports what changed since the last
// look: a new modification time, a creation or a removal (contents are not compared). A folder is
// watched for its direct entries only.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "watcher/watch_message.h"

namespace quelto {

class PollingWatcher {
 public:
  PollingWatcher(FileEventCallback report, std::chrono::milliseconds interval);
  PollingWatcher(const PollingWatcher&) = delete;
  PollingWatcher& operator=(const PollingWatcher&) = delete;
  ~PollingWatcher();  // stops and joins its thread

  void watch(const std::filesystem::path& target);
  // False when the target was not registered.
  bool unwatch(const std::filesystem::path& target);

 private:
  using Snapshot = std::map<std::filesystem::path, std::filesystem::file_time_type>;
  static Snapshot look_at(const std::filesystem::path& target);
  void run();
  void compare_all();

  FileEventCallback report_;
  const std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable stop_requested_;
  bool stopping_ = false;
  std::map<std::filesystem::path, Snapshot> targets_;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace quelto
