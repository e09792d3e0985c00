#pragma once
// The work behind the version routes, each run on the blocking pool under the store's lock. Database
// errors are logged; the callers answer as if the history were empty.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "version_store/version_queries.h"
#include "version_store/version_store.h"

namespace quelto {

// The document's versions, newest first (all of them, or the page's stretch), and whether the
// history holds more after them; empty without a key, with history off or on an error.
struct VersionListing {
  std::vector<VersionRow> rows;
  bool more = false;
};
VersionListing version_list_job(VersionStore& store, const std::filesystem::path& document,
                                std::optional<VersionPage> page = std::nullopt);

// Records the document's content on disk as "quelto-edit-open" unless the newest version holds it.
void checkpoint_job(VersionStore& store, const std::filesystem::path& document);

// A version's content; nothing when there is none, history is off or the read failed.
std::optional<std::string> version_content_job(VersionStore& store, std::int64_t id);

// The empty note clears it (NULL). An id that names no version changes nothing and is no error; with
// history off or a failed update the error says why.
[[nodiscard]] std::expected<void, std::string> version_note_job(VersionStore& store, std::int64_t id,
                                                                const std::string& note);
[[nodiscard]] std::expected<void, std::string> version_hide_job(VersionStore& store, std::int64_t id, bool hidden);

// The answer of the routes that need the store while history is off.
inline constexpr std::string_view kHistoryOff = "历史数据库不可用";

// Writes version `id` into the document: first the current content as "quelto-restore-safety" (unless
// the newest version holds it), then the file, then the restored content as "quelto-restore". The
// error is the text the page shows.
[[nodiscard]] std::expected<void, std::string> history_restore_job(VersionStore& store,
                                                                   const std::filesystem::path& document,
                                                                   std::int64_t id);

}  // namespace quelto
