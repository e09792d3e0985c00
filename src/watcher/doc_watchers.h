#pragma once
// The two watchers of the process and which paths are registered on them: the folder of every open
// document and the configuration folder on the native watcher; documents on WSL shares, and folders
// the native watcher has no room for, on the polling watcher. Every change runs under one mutex.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "app_state/app_state.h"
#include "watcher/inotify_watcher.h"
#include "watcher/polling_watcher.h"

namespace quelto {

inline constexpr std::chrono::milliseconds kPollInterval{1000};

class DocWatchers {
 public:
  // The native watcher may take at most `native_limit` folders (unlimited when absent) before the
  // rest are polled, as when the system's watches run out.
  [[nodiscard]] static std::expected<std::unique_ptr<DocWatchers>, std::string> create(
      FileEventCallback report, std::optional<std::size_t> native_limit,
      std::chrono::milliseconds poll_interval = kPollInterval);

  // The document's folder (the file itself on a WSL share); a path without a folder registers nothing.
  [[nodiscard]] std::expected<void, std::string> watch_document(const std::filesystem::path& document);
  [[nodiscard]] std::expected<void, std::string> watch_folder(const std::filesystem::path& folder);

  // A tab closed or a new tab was rolled back: its folder is let go when no other open document lies
  // in it and it is not the configuration folder.
  void release_folder_watch(const AppState& state, const std::filesystem::path& document,
                            const std::optional<std::filesystem::path>& config_dir);
  // A tab shows another document: the old folder is let go as on close, the new one registered.
  void switch_document_watch(const AppState& state, const TabState& tab, const std::filesystem::path& old_document,
                             const std::filesystem::path& new_document,
                             const std::optional<std::filesystem::path>& config_dir);

 private:
  DocWatchers(std::unique_ptr<InotifyWatcher> native, FileEventCallback report, std::optional<std::size_t> native_limit,
              std::chrono::milliseconds poll_interval);
  [[nodiscard]] std::expected<void, std::string> register_folder(const std::filesystem::path& folder);
  [[nodiscard]] std::expected<void, std::string> register_document(const std::filesystem::path& document);
  void unregister_document(const std::filesystem::path& document);
  bool folder_in_use(const AppState& state, const std::filesystem::path& folder, const TabState* except) const;

  std::mutex mutex_;
  std::unique_ptr<InotifyWatcher> native_;
  PollingWatcher polling_;
  std::optional<std::size_t> native_limit_;
  std::set<std::filesystem::path> native_folders_;
  std::set<std::filesystem::path> polled_folders_;  // folders the native watcher had no room for
};

}  // namespace quelto
