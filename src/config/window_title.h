#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace quelto {

// The window title of a document under the configured title format ("filename", "name_path", else
// the whole path), followed by " - quelto"; for no document, the new-tab text.
std::string window_title(const std::filesystem::path& md_file, const std::optional<std::string>& title_format);

}  // namespace quelto
