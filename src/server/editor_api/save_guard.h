#pragma once
// The save guard: before the editor or a task-box click overwrites a document, the file's current
// bytes are copied into a folder of its own under "snapshots" beside config.json, the newest ten
// kept. Apart from and in addition to the version history.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace quelto {

inline constexpr std::size_t kSnapshotsKept = 10;

// "snapshots" in the folder of config.json.
std::filesystem::path snapshot_root();

// The document's folder name: the 64-bit FNV-1a hash of its path's text as given (not made
// canonical), 16 lower-case hexadecimal digits.
std::string snapshot_key(const std::filesystem::path& document);

// The document's current bytes as the caller read them (read_whole_file), or why they could not be.
using FileBytes = std::expected<std::string, std::error_code>;

// Copies `bytes`, the document's content read by the caller just before its write, unless the
// document does not exist or the newest snapshot holds the same bytes, then prunes the oldest beyond
// ten. The caller's read serves both the copy and its own use, so the document is read once. Blocks;
// never fails towards the caller: errors (a failed read included) are written to standard error and
// the caller's write goes ahead.
void saveguard_snapshot(const std::filesystem::path& document, const FileBytes& bytes);

}  // namespace quelto
