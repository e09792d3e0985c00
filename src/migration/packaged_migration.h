#pragma once
// Data of a packaged install of the program (a folder under the local data base's Packages folder)
// brought into the plain per-user folders. Nothing that exists is ever overwritten, and symbolic links
// are never followed, on either side, so a package folder cannot make the copy read or write outside
// the folders it names.
#include <filesystem>
#include <optional>

namespace quelto {

// Runs on every start with preparation, before the configuration is loaded; silent apart from
// "[migrate] SOURCE -> TARGET" lines in the debug log.
void migrate_packaged_data();

// Copies a file or a folder tree, keeping every target that exists; true when a file was copied.
bool copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& target);

// The last-write time of config.json in the folder, when it can be read.
std::optional<std::filesystem::file_time_type> config_mtime_in_dir(const std::filesystem::path& folder);

}  // namespace quelto
