#pragma once
// What the editing page remembers of the document it last read or saved: the modification time in
// whole milliseconds since 1970 and the length, so that a later read can tell the file is unchanged.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace quelto {

struct FileStamp {
  std::uint64_t mtime_ms = 0;
  std::uint64_t size = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Nothing when the file's metadata cannot be read or its time lies before 1970.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

}  // namespace quelto
