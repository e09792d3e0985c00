#pragma once
// Finding a program the way a shell would, without running one.
#include <filesystem>
#include <optional>
#include <string_view>

namespace quelto::platform {

// A regular file the user may run.
bool is_runnable_file(const std::filesystem::path& path);

// The first runnable `program` in the folders of PATH (a default list when it is unset); empty
// entries, which would mean the working folder, are skipped.
std::optional<std::filesystem::path> find_on_search_path(std::string_view program);

}  // namespace quelto::platform
