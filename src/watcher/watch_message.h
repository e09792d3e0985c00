#pragma once
// What one file event means for the open pages, and the raw events the watchers report.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quelto {

struct WatchMessage {
  enum class Kind { markdown, image, custom_css };
  Kind kind = Kind::markdown;
  std::filesystem::path path;  // the changed file; empty for custom_css

  // Path equality is component-wise; every custom_css message equals every other.
  friend bool operator==(const WatchMessage&, const WatchMessage&) = default;
};

// The form the log shows: Markdown("path"), Image("path") or CustomCss, the path quoted and escaped.
std::string debug_form(const WatchMessage& message);

enum class FileEventKind { create, modify, remove, access, any, other };

struct FileEvent {
  FileEventKind kind = FileEventKind::other;
  std::vector<std::filesystem::path> paths;
};

// What a watcher reports from its own thread: an event, or the watcher's error.
using FileEventResult = std::expected<FileEvent, std::string>;
using FileEventCallback = std::function<void(const FileEventResult&)>;

}  // namespace quelto
