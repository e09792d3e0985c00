#pragma once
// The search for a file named in a document that is not where the reference says.
#include <filesystem>
#include <optional>
#include <string_view>

namespace quelto {

// The canonical path of the first regular file of that name (ASCII case ignored), searched
// breadth-first below the start folder, then its parent, then its grandparent: at most four levels
// below each, 3000 folders in all, never through links or into folders whose name starts with '.'.
std::optional<std::filesystem::path> find_file_by_name(const std::filesystem::path& start, std::string_view name);

}  // namespace quelto
