#pragma once
// The file watcher of the process, started once by the application run before any tab is restored:
// the dispatcher on the blocking pool, then the watchers with the first document and the
// configuration folder registered.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "watcher/doc_watchers.h"
#include "watcher/watch_queue.h"

namespace quelto {

class FileWatcher {
 public:
  FileWatcher(std::shared_ptr<WatchQueue> queue, std::unique_ptr<DocWatchers> watchers,
              std::optional<std::filesystem::path> config_dir);
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;
  // The dispatcher ends once the messages already queued are handled.
  ~FileWatcher();

  DocWatchers& watchers() { return *watchers_; }
  // The folder of custom.css, which is never let go.
  const std::optional<std::filesystem::path>& config_dir() const { return config_dir_; }

 private:
  std::shared_ptr<WatchQueue> queue_;
  std::unique_ptr<DocWatchers> watchers_;
  std::optional<std::filesystem::path> config_dir_;
};

// `first_file` is the run's document when that is a file, empty otherwise (no document, a folder).
// Fails when the watchers cannot be created or the first file cannot be registered; a configuration folder that cannot be registered is only logged. The environment
// variable QUELTO_WATCH_NATIVE_LIMIT caps the folders given to inotify (0 polls every folder), as
// when the system's watches have run out.
[[nodiscard]] std::expected<std::unique_ptr<FileWatcher>, std::string> start_file_watcher(
    std::shared_ptr<AppState> state, Runtime& runtime, const std::filesystem::path& first_file);

}  // namespace quelto
