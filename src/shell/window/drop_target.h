#pragma once
// What to open from files dropped on a window.
#include <filesystem>
#include <optional>
#include <span>

namespace quelto {

struct DropTarget {
  std::filesystem::path path;
  bool is_folder = false;
};

// The first existing regular file whose extension is "md" or "markdown" in any case, else the first
// existing folder, else nothing.
std::optional<DropTarget> pick_drop_target(std::span<const std::filesystem::path> paths);

}  // namespace quelto
