#pragma once
// library.json on disk: where it is, how a read turned out, and the whole-file write.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "library/library_data.h"
#include "platform/file_lock.h"

namespace quelto {

// library.json in the configuration folder.
std::filesystem::path library_path();

enum class LibraryFileState {
  loaded,
  missing,     // an empty library
  unreadable,  // the file is there but could not be read: it must not be written over
  unparsable,  // the file is there but is not a library: `content` holds its bytes
};

struct LibraryFileRead {
  LibraryFileState state = LibraryFileState::missing;
  LibraryData data;     // the empty library unless loaded
  std::string content;  // the bytes of an unparsable file
  std::string problem;  // the system's message of an unreadable file
};

LibraryFileRead read_library_file();

// Compact JSON, written to library.json.tmp.<pid>.<n>, flushed and renamed over library.json.
std::expected<void, std::string> write_library_file(const LibraryData& data);

// library.json.lock, taken by every read-modify-write of the library in every process.
std::optional<platform::LockFile> lock_library_file();

}  // namespace quelto
