/*
 * Routes each path to inotify or to polling and remembers in two sets which watcher took a folder,
 * so that letting it go undoes the right registration. The public methods take the mutex once and
 * the private ones rely on it being held; since it is not recursive, a private method must not
 * call a public one. There is no count of tabs per folder: whether a folder is still needed is
 * worked out from the tab list each time one might be let go.
 */
#include "watcher/doc_watchers.h"

#include <utility>

#include "strings/utf8.h"
#include "watcher/watch_log.h"
#include "watcher/watch_paths.h"

namespace quelto {
namespace {

// Gives the key under which a document's folder is registered and later let go. With /home as the
// working directory, notes/a.md gives /home/notes. If the path cannot be made absolute, the parent
// is used as written.
std::filesystem::path absolute_folder(const std::filesystem::path& document) {
  std::error_code ignored;
  auto folder = std::filesystem::absolute(document.parent_path(), ignored);
  return folder.empty() ? document.parent_path() : folder;
}

// The folder whose entries include the document, none for a folder or a bare name.
std::optional<std::filesystem::path> document_folder(const std::filesystem::path& document) {
  if (is_existing_folder(document) || !document.has_parent_path()) return std::nullopt;
  return document.parent_path();
}

}  // namespace

std::expected<std::unique_ptr<DocWatchers>, std::string> DocWatchers::create(FileEventCallback report,
                                                                               std::optional<std::size_t> native_limit,
                                                                               std::chrono::milliseconds poll_interval) {
  // The callback is passed on here without being moved, because the polling watcher takes it
  // below. If the native watcher cannot be created there is no object at all, not one that only
  // polls.
  auto native = InotifyWatcher::create(report);
  if (!native) return std::unexpected(native.error());
  return std::unique_ptr<DocWatchers>(
      new DocWatchers(std::move(*native), std::move(report), native_limit, poll_interval));
}

DocWatchers::DocWatchers(std::unique_ptr<InotifyWatcher> native, FileEventCallback report,
                         std::optional<std::size_t> native_limit, std::chrono::milliseconds poll_interval)
    : native_(std::move(native)), polling_(std::move(report), poll_interval), native_limit_(native_limit) {}

std::expected<void, std::string> DocWatchers::register_folder(const std::filesystem::path& folder) {
  // A folder already held natively passes even at the limit. With a limit of 2 and /a and /b held,
  // /b is registered again natively while /c is polled.
  const bool room = !native_limit_ || native_folders_.size() < *native_limit_ || native_folders_.contains(folder);
  // Preset to the error inotify gives when its watches run out, so reaching our own limit takes
  // the same path to polling.
  std::error_code failure = std::make_error_code(std::errc::no_space_on_device);
  if (room) {
    auto added = native_->watch_folder(folder);
    if (added) {
      native_folders_.insert(folder);
      return {};
    }
    failure = added.error();
  }
  // Other errors go back to the caller, with neither set changed.
  if (failure != std::errc::no_space_on_device) return std::unexpected(failure.message());
  write_watch_line("[监视] 系统文件监视数已用尽，改为轮询: " + utf8_lossy(folder.native()));
  polling_.watch(folder);
  polled_folders_.insert(folder);
  return {};
}

void DocWatchers::unregister_document(const std::filesystem::path& document) {
  if (is_wsl_path(document)) {
    polling_.unwatch(document);
    return;
  }
  if (!document.has_parent_path()) return;
  const auto folder = absolute_folder(document);
  if (native_folders_.erase(folder) > 0) native_->unwatch_folder(folder);
  // Both sets are checked because a folder can be in both: one polled for lack of room and
  // registered again once room is free is added to the native set too.
  if (polled_folders_.erase(folder) > 0) polling_.unwatch(folder);
}

std::expected<void, std::string> DocWatchers::register_document(const std::filesystem::path& document) {
  if (is_wsl_path(document)) {
    polling_.watch(document);
    return {};
  }
  if (!document.has_parent_path()) return {};
  return register_folder(absolute_folder(document));
}

std::expected<void, std::string> DocWatchers::watch_document(const std::filesystem::path& document) {
  std::lock_guard lock(mutex_);
  return register_document(document);
}

// The folder is its own key here, without `absolute_folder`, so it should be given as an absolute
// path to match the keys of documents inside it.
std::expected<void, std::string> DocWatchers::watch_folder(const std::filesystem::path& folder) {
  std::lock_guard lock(mutex_);
  return register_folder(folder);
}

bool DocWatchers::folder_in_use(const AppState& state, const std::filesystem::path& folder,
                                const TabState* except) const {
  for (const auto& tab : state.tabs.copy()) {
    // The tab being switched may still show its old document and would otherwise keep the old
    // folder in use by itself.
    if (tab.get() == except) continue;
    if (document_folder(tab->md_file->copy()) == folder) return true;
  }
  return false;
}

void DocWatchers::release_folder_watch(const AppState& state, const std::filesystem::path& document,
                                       const std::optional<std::filesystem::path>& config_dir) {
  std::lock_guard lock(mutex_);
  const auto folder = document_folder(document);
  // No tab is excepted, so a closing tab must have left the list before this call; otherwise its
  // own document keeps the folder watched.
  if (!folder || folder == config_dir || folder_in_use(state, *folder, nullptr)) return;
  unregister_document(document);
}

void DocWatchers::switch_document_watch(const AppState& state, const TabState& tab,
                                        const std::filesystem::path& old_document,
                                        const std::filesystem::path& new_document,
                                        const std::optional<std::filesystem::path>& config_dir) {
  std::lock_guard lock(mutex_);
  const auto old_folder = document_folder(old_document);
  const auto new_folder = document_folder(new_document);
  // A folder watch already covers every file in it, so going from /n/a.md to /n/b.md changes
  // nothing. On a WSL share the file itself is watched, so the new one must still be registered.
  if (old_folder == new_folder && !is_wsl_path(new_document)) return;
  if (old_folder && old_folder != config_dir && !folder_in_use(state, *old_folder, &tab)) {
    unregister_document(old_document);
  }
  if (new_folder) (void)register_document(new_document);
}

}  // namespace quelto
