#pragma once
// What a path names on disk, for callers that only branch on it: an error reading it counts as no.
#include <filesystem>
#include <system_error>

namespace quelto {

inline bool path_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

inline bool is_folder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

inline bool is_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// What a tab can show: a regular file or a folder. A FIFO, device or socket is none: reading one
// waits for a writer or never ends.
inline bool is_document_path(const std::filesystem::path& path) { return is_file(path) || is_folder(path); }

}  // namespace quelto
