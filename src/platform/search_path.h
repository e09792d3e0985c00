#pragma once
// Finding a program the way a shell would: in the folders of PATH, in order.
#include <filesystem>
#include <optional>
#include <string_view>

namespace quelto::platform {

// A regular file that may be run: the path it was found at, or nothing. Empty entries of PATH (the
// current folder) are never searched.
std::optional<std::filesystem::path> find_on_search_path(std::string_view program);

bool is_runnable_file(const std::filesystem::path& path);

}  // namespace quelto::platform
