#pragma once
// Path tests of the watcher.
#include <filesystem>

namespace quelto {

// An existing folder (a link to one counts); false on any error.
bool is_existing_folder(const std::filesystem::path& path);

// True for a path on a WSL share (\\wsl$\… or \\wsl.localhost\…, also behind \\?\UNC\); such files
// are polled one by one, as folder notifications do not reach them.
bool is_wsl_path(const std::filesystem::path& path);

}  // namespace quelto
