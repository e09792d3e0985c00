#pragma once
// The statements run against the history database, one function each. Callers hold the store's lock.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "version_store/history_error.h"
#include "version_store/line_counts.h"
#include "version_store/sqlite.h"

namespace quelto {

struct LatestVersion {
  std::string hash;
  std::int64_t epoch = 0;
  friend bool operator==(const LatestVersion&, const LatestVersion&) = default;
};

// One version of a document as the list shows it.
struct VersionRow {
  std::int64_t id = 0;
  std::int64_t epoch = 0;
  std::string src;
  std::optional<std::string> note;
  bool hidden = false;
  std::optional<std::int64_t> added;
  std::optional<std::int64_t> removed;
};

// The newest version of the document key (epoch, then id, descending), or nothing.
[[nodiscard]] std::expected<std::optional<LatestVersion>, HistoryError> history_latest_version(SqliteDb& db,
                                                                                               std::string_view key);
[[nodiscard]] std::expected<std::optional<std::string>, HistoryError> history_blob_get(SqliteDb& db,
                                                                                       std::string_view hash);
// The content of a version; nothing when there is no such version or its blob is missing.
[[nodiscard]] std::expected<std::optional<std::string>, HistoryError> history_version_content(SqliteDb& db,
                                                                                              std::int64_t id);

// Stores the content once under its hash and adds a version row stamped now. `counts` are the lines
// added and removed against the version before (NULL when not known).
[[nodiscard]] std::expected<void, HistoryError> history_add_version(SqliteDb& db, std::string_view key,
                                                                    std::string_view hash, std::string_view content,
                                                                    std::string_view tag,
                                                                    std::optional<LineCounts> counts);

// A stretch of the list: at most `limit` versions, those after version `before` in list order (from
// the newest when none). The index on (key, epoch, id) finds the stretch's start directly, so a page
// costs the same at any depth of any history.
struct VersionPage {
  std::int64_t limit = 0;
  std::optional<std::int64_t> before;
};

// The versions of the key, newest first, hidden ones included: every one, or the page's stretch.
[[nodiscard]] std::expected<std::vector<VersionRow>, HistoryError> history_list_versions(
    SqliteDb& db, std::string_view key, std::optional<VersionPage> page = std::nullopt);
// An id that names no version changes nothing.
[[nodiscard]] std::expected<void, HistoryError> history_set_note(SqliteDb& db, std::int64_t id,
                                                                 const std::optional<std::string>& note);
[[nodiscard]] std::expected<void, HistoryError> history_set_hidden(SqliteDb& db, std::int64_t id, bool hidden);

}  // namespace quelto
