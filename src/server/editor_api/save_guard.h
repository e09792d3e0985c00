#pragma once
// The save guard: before the editor or a task-box click overwrites a document, the file's current
// bytes are copied into a folder of its own under "snapshots" beside config.json, the newest ten
// kept. Apart from and in addition to the version history.
#include <cstddef>
#include <filesystem>
#include <string>

namespace quelto {

inline constexpr std::size_t kSnapshotsKept = 10;

// "snapshots" in the folder of config.json.
std::filesystem::path snapshot_root();

// The document's folder name: the 64-bit FNV-1a hash of its path's text as given (not made
// canonical), 16 lower-case hexadecimal digits.
std::string snapshot_key(const std::filesystem::path& document);

// Copies the document unless it does not exist or the newest snapshot holds the same bytes, then
// prunes the oldest beyond ten. Blocks; never fails towards the caller: errors are written to
// standard error and the caller's write goes ahead.
void saveguard_snapshot(const std::filesystem::path& document);

}  // namespace quelto
