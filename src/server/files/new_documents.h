#pragma once
// Creating documents the page asks for without ever truncating one that is there.
#include <expected>
#include <filesystem>
#include <system_error>

namespace quelto {

enum class Creation { created, existed };

// Makes sure a regular file exists at `path`: creates the missing folders above it, then an empty
// file with O_CREAT|O_EXCL, so a file that appears meanwhile is kept and reported as existing. A
// folder, link or other entry of that name is an error.
[[nodiscard]] std::expected<Creation, std::error_code> ensure_md_file(const std::filesystem::path& path);

// Creates an empty file that must not exist yet; an existing entry of any kind is EEXIST.
[[nodiscard]] std::expected<void, std::error_code> create_new_file(const std::filesystem::path& path);

}  // namespace quelto
