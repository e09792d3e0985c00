#pragma once
// The browser that web views run in: Debian's chromium, at QUELTO_CHROMIUM when that is set (and
// only there), else "chromium" on the search path.
#include <filesystem>
#include <optional>

namespace quelto::platform {

// The executable, or nothing when it is not there or cannot be run.
std::optional<std::filesystem::path> find_browser_runtime();

}  // namespace quelto::platform
