#pragma once
// The key of a document in the version history: its canonical absolute path as text, so that two
// spellings of one existing file share one history.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace quelto {

// The key, or the error of making the path canonical (a file that does not exist among them).
[[nodiscard]] std::expected<std::string, std::error_code> normalize_history_path(const std::filesystem::path& document);

// The key, or nothing after logging why the path has none.
std::optional<std::string> history_key(const std::filesystem::path& document);

// A document about to be written: the file the path resolves to and its key. A file that does not
// exist (deleted since) resolves to the canonical folder joined with the file's name.
struct HistoryWriteTarget {
  std::filesystem::path file;
  std::string key;
};
[[nodiscard]] std::expected<HistoryWriteTarget, std::error_code> history_write_target(
    const std::filesystem::path& document);

}  // namespace quelto
