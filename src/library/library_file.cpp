/*
 * Keeps library.json beside the configuration file and reads, writes and locks it there.
 */
#include "library/library_file.h"

#include "config/paths.h"
#include "util/atomic_write.h"
#include "config/state_file_lock.h"

namespace quelto {

std::filesystem::path library_path() {
  const auto folder = config_file_path().parent_path();
  // A configuration path without a folder gives a path relative to the working directory.
  return folder.empty() ? std::filesystem::path("library.json") : folder / "library.json";
}

LibraryFileRead read_library_file() { return read_state_file<LibraryData>(library_path()); }

std::expected<void, std::string> write_library_file(const LibraryData& data) {
  // Static, so all calls in the process share one counter.
  static TempFileCounter temp_files;
  const auto text = json::to_json_compact(data);
  // Text that cannot be encoded returns here, before the file is touched.
  if (!text) return std::unexpected(text.error());
  return write_file_atomically(library_path(), *text, temp_files);
}

std::optional<platform::LockFile> lock_library_file() {
  auto lock_path = library_path();
  lock_path += ".lock";
  // The folder may not exist yet on a first run; the lock file needs it.
  std::error_code ignored;
  std::filesystem::create_directories(lock_path.parent_path(), ignored);
  return lock_state_file(lock_path);
}

}  // namespace quelto
