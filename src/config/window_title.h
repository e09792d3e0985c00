#pragma once
// The title of the main window for the document it shows, in the format the user chose.
#include <filesystem>
#include <optional>
#include <string>

namespace quelto {

// "filename": the file name; "name_path": the file name, a space and its folder; anything else
// (none, "path", unknown values; compared case-sensitively): the whole path. Always followed by
// " - quelto". An empty path gives the "tabs.newTab" text of the current language instead.
std::string window_title(const std::filesystem::path& document, const std::optional<std::string>& title_format);

}  // namespace quelto
