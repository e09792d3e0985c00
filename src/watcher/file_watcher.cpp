/*
 * Starts file watching and ties its parts together. The watchers report raw events from their own
 * threads, the callback classifies each one against the application state, and whatever yields a
 * message goes into a shared queue that the dispatcher drains on a blocking task. Watchers are
 * created before the dispatcher is spawned, so a failed creation leaves no task behind.
 */
#include "watcher/file_watcher.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "config/paths.h"
#include "strings/utf8.h"
#include "watcher/classify.h"
#include "watcher/dispatcher.h"
#include "watcher/watch_log.h"
#include "watcher/watch_paths.h"

namespace quelto {
namespace {

std::optional<std::size_t> native_watch_limit() {
  const char* text = std::getenv("QUELTO_WATCH_NATIVE_LIMIT");
  if (text == nullptr) return std::nullopt;
  std::size_t limit = 0;
  const std::string_view value(text);
  // The whole text must be a number: "12x" stops the parse before its end and is refused, as are
  // "-1", an empty value and one too large for size_t. A refused value counts the same as an unset
  // variable.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), limit);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return limit;
}

std::optional<std::filesystem::path> style_sheet_folder() {
  auto folder = custom_css_path().parent_path();
  if (folder.empty()) return std::nullopt;
  return folder;
}

}  // namespace

FileWatcher::FileWatcher(std::shared_ptr<WatchQueue> queue, std::unique_ptr<DocWatchers> watchers,
                         std::optional<std::filesystem::path> config_dir)
    : queue_(std::move(queue)), watchers_(std::move(watchers)), config_dir_(std::move(config_dir)) {}

FileWatcher::~FileWatcher() {
  // The watchers are destroyed before the queue is closed, because a message sent after the close
  // is dropped.
  watchers_.reset();
  queue_->close();
}

std::expected<std::unique_ptr<FileWatcher>, std::string> start_file_watcher(
    std::shared_ptr<AppState> state, Runtime& runtime, const std::filesystem::path& first_file) {
  auto queue = std::make_shared<WatchQueue>();
  const auto config_dir = style_sheet_folder();
  auto watchers = DocWatchers::create(
      [state, queue, config_dir](const FileEventResult& event) {
        if (auto message = classify_watch_event(*state, config_dir, event)) queue->send(std::move(*message));
      },
      native_watch_limit());
  if (!watchers) return std::unexpected(watchers.error());
  // The dispatcher holds the queue, not the watcher: it runs until the queue is closed.
  runtime.spawn_blocking([state, queue] { run_watch_dispatcher(*state, *queue); });
  // From here on an early return destroys this object, which closes the queue and so lets the
  // dispatcher already running come to its end.
  auto watcher = std::make_unique<FileWatcher>(queue, std::move(*watchers), config_dir);

  const bool first_is_file = !first_file.empty();
  if (first_is_file) {
    write_watch_line("[监视] 监视目录: " + utf8_lossy(first_file.parent_path().native()) +
                     ", 目标文件: " + utf8_lossy(first_file.filename().native()));
    if (auto registered = watcher->watchers().watch_document(first_file); !registered) {
      return std::unexpected(registered.error());
    }
  }
  // Compared by path components as written, without asking the disk, so "/a/b" and "/a/./b" count
  // as different folders. An unset config_dir equals no folder.
  const bool config_is_first_folder = first_is_file && first_file.parent_path() == config_dir;
  if (config_dir && is_existing_folder(*config_dir) && !config_is_first_folder) {
    if (auto registered = watcher->watchers().watch_folder(*config_dir); !registered) {
      write_watch_line("[监视] 监视 config 目录失败: " + registered.error());
    }
  }
  return watcher;
}

}  // namespace quelto
