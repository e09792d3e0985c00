/*
 * Runs the version history's list, checkpoint, content, note and hide work against the shared
 * store. Apart from the checkpoint, each job holds the store until it returns and gives up at once
 * when the hold fails. Database errors are logged here, so callers see only an empty result or a
 * message.
 */
#include "server/history/version_jobs.h"

#include <utility>

#include "util/file_read.h"
#include "version_store/history_key.h"

namespace quelto {

VersionListing version_list_job(VersionStore& store, const std::filesystem::path& document,
                                std::optional<VersionPage> page) {
  const auto key = history_key(document);
  if (!key) return {};
  auto held = store.hold();
  if (!held) return {};
  // One row beyond the page tells whether there are more.
  if (page) ++page->limit;
  auto rows = history_list_versions(*held.db(), *key, page);
  if (!rows) {
    log_history_error(rows.error());
    return {};
  }
  VersionListing listing{.rows = std::move(*rows)};
  // The limit was raised above, so for a page of 50 this compares with 51: 51 rows mean more
  // follow and the extra one is dropped, 50 or fewer mean the end.
  if (page && std::cmp_equal(listing.rows.size(), page->limit)) {
    listing.rows.pop_back();
    listing.more = true;
  }
  return listing;
}

void checkpoint_job(VersionStore& store, const std::filesystem::path& document) {
  const auto content = read_whole_file(document);
  if (!content) return;
  const auto key = history_key(document);
  if (!key) return;
  // Takes the store itself, not a held database, so this job makes no hold of its own.
  if (auto recorded = record_version(store, *key, *content, "quelto-edit-open", 0); !recorded) {
    log_history_error(recorded.error());
  }
}

std::optional<std::string> version_content_job(VersionStore& store, std::int64_t id) {
  auto held = store.hold();
  if (!held) return std::nullopt;
  auto content = history_version_content(*held.db(), id);
  // Two layers: the outer one says whether the read worked, the inner one is empty when no version
  // has this id. Only a failed read is logged.
  if (content) return std::move(*content);
  log_history_error(content.error());
  return std::nullopt;
}

namespace {

// Logs the whole error but hands on just its text.
std::expected<void, std::string> logged(std::expected<void, HistoryError> done) {
  if (done) return {};
  log_history_error(done.error());
  return std::unexpected(std::move(done.error().text));
}

}  // namespace

std::expected<void, std::string> version_note_job(VersionStore& store, std::int64_t id, const std::string& note) {
  auto held = store.hold();
  if (!held) return std::unexpected(std::string(kHistoryOff));
  return logged(history_set_note(*held.db(), id, note.empty() ? std::nullopt : std::optional(note)));
}

std::expected<void, std::string> version_hide_job(VersionStore& store, std::int64_t id, bool hidden) {
  auto held = store.hold();
  if (!held) return std::unexpected(std::string(kHistoryOff));
  return logged(history_set_hidden(*held.db(), id, hidden));
}

}  // namespace quelto
