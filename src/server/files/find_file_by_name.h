#pragma once
// The search for a file named in a document that is not where the reference says.
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quelto {

// The canonical path of the first regular file of that name (ASCII case ignored), searched
// breadth-first below the start folder, then its parent, then its grandparent: at most four levels
// below each, 3000 folders in all, never through links or into folders whose name starts with '.'.
std::optional<std::filesystem::path> find_file_by_name(const std::filesystem::path& start, std::string_view name);

// The same for several names in one walk: each name found, mapped to its file. A page that names
// many missing files then costs one walk, not one per file.
std::map<std::string, std::filesystem::path, std::less<>> find_files_by_name(const std::filesystem::path& start,
                                                                              std::span<const std::string> names);

}  // namespace quelto
