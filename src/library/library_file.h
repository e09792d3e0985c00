#pragma once
// library.json on disk: where it is, how a read turned out, and the whole-file write.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "config/state_file_read.h"
#include "library/library_data.h"
#include "platform/file_lock.h"

namespace quelto {

// library.json in the configuration folder.
std::filesystem::path library_path();

// A missing file is the empty library; an unreadable one must not be written over.
using LibraryFileRead = StateFileRead<LibraryData>;

LibraryFileRead read_library_file();

// Compact JSON, written to library.json.tmp.<pid>.<n>, flushed and renamed over library.json.
[[nodiscard]] std::expected<void, std::string> write_library_file(const LibraryData& data);

// library.json.lock, taken by every read-modify-write of the library in every process.
std::optional<platform::LockFile> lock_library_file();

}  // namespace quelto
