#include "shell/window/drop_target.h"

#include "strings/ascii.h"

namespace quelto {
namespace {

// The text after the last dot of the final component; a name whose only dot is its first
// character (".md") has none.
bool has_markdown_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string extension = ascii_lower(std::string_view(name).substr(dot + 1));
  return extension == "md" || extension == "markdown";
}

}  // namespace

std::optional<DropTarget> pick_drop_target(std::span<const std::filesystem::path> paths) {
  std::error_code error;
  for (const auto& path : paths) {
    if (has_markdown_extension(path) && std::filesystem::is_regular_file(path, error)) return DropTarget{path, false};
  }
  for (const auto& path : paths) {
    if (std::filesystem::is_directory(path, error)) return DropTarget{path, true};
  }
  return std::nullopt;
}

}  // namespace quelto
