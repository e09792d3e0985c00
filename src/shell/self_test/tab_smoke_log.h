#pragma once
// What the tab self-test observes: each line to standard error and appended to its log file.
#include <filesystem>
#include <optional>
#include <string_view>

namespace quelto::smoke {

// QUELTO_TAB_SMOKE_LOG, else "tmp/smoke-run.log" two folders above the executable's folder (the
// checkout of a build at <checkout>/<build>/<folder>/program); nothing when the path is too short.
std::optional<std::filesystem::path> smoke_log_path(const std::filesystem::path& executable);

// Writes the line; file errors are ignored, standard error always gets it.
void smoke_log(std::string_view message);

}  // namespace quelto::smoke
