#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace quelto {

// The whole content of a file, or the operating system's error (std::errc::no_such_file_or_directory
// when it does not exist).
std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path);

}  // namespace quelto
