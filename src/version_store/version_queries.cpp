/*
 * Each function here prepares its own statement on the caller's connection, binds, steps and
 * copies out what it needs before the statement is finalized at the end of its scope.
 * `single_bytes` and `run_update` carry that sequence for one-value reads and for writes; the two
 * functions that read several columns step by hand. Content lives in `blob` under its hash and
 * `version` rows refer to it by that hash. A row that does not exist is a success holding nothing,
 * while a failure of SQLite becomes a `HistoryError` with the library's message.
 */
#include "version_store/version_queries.h"

#include "util/unix_time.h"

namespace quelto {
namespace {

// Rewraps the error of any result type, so each caller can return it whatever value it expected.
// The result must hold an error: reading `error()` from a success is undefined.
template <class T>
std::unexpected<HistoryError> failed(const std::expected<T, std::string>& result) {
  return std::unexpected(HistoryError{result.error()});
}

// Runs a statement expected to give at most one row and reads that row's first column as bytes.
std::expected<std::optional<std::string>, HistoryError> single_bytes(SqliteDb& db, std::string_view sql,
                                                                     auto bind_parameters) {
  auto statement = db.prepare(sql);
  if (!statement) return failed(statement);
  bind_parameters(*statement);
  const auto stepped = statement->step();
  if (!stepped) return failed(stepped);
  // No row is not an error. A row whose content is empty takes the line below instead and gives an
  // empty string, so callers can tell the two apart.
  if (*stepped == SqliteStatement::Step::done) return std::nullopt;
  return statement->bytes(0);
}

// Success means that the statement ran to its end, not that a row changed: an ignored insert or an
// update that matches no id succeeds too.
std::expected<void, HistoryError> run_update(SqliteDb& db, std::string_view sql, auto bind_parameters) {
  auto statement = db.prepare(sql);
  if (!statement) return failed(statement);
  bind_parameters(*statement);
  if (auto ran = statement->run(); !ran) return failed(ran);
  return {};
}

}  // namespace

std::expected<std::optional<LatestVersion>, HistoryError> history_latest_version(SqliteDb& db, std::string_view key) {
  // Epochs are whole seconds, so two versions can share one; the higher id then wins, as with
  // (100, 7) and (100, 9), where 9 is the latest. `hidden` is not consulted: a hidden version can
  // still be the latest.
  auto statement = db.prepare("SELECT hash, epoch FROM version WHERE key=?1 ORDER BY epoch DESC, id DESC LIMIT 1");
  if (!statement) return failed(statement);
  statement->bind(1, key);
  const auto stepped = statement->step();
  if (!stepped) return failed(stepped);
  if (*stepped == SqliteStatement::Step::done) return std::nullopt;
  return LatestVersion{statement->bytes(0), statement->integer(1)};
}

std::expected<std::optional<std::string>, HistoryError> history_blob_get(SqliteDb& db, std::string_view hash) {
  return single_bytes(db, "SELECT content FROM blob WHERE hash=?1",
                      [&](SqliteStatement& statement) { statement.bind(1, hash); });
}

std::expected<std::optional<std::string>, HistoryError> history_version_content(SqliteDb& db, std::int64_t id) {
  // The inner join yields no row when either side is absent, so both cases reach `single_bytes` as
  // an ordinary empty result.
  return single_bytes(db, "SELECT b.content FROM version v JOIN blob b ON b.hash=v.hash WHERE v.id=?1",
                      [&](SqliteStatement& statement) { statement.bind(1, id); });
}

std::expected<void, HistoryError> history_add_version(SqliteDb& db, std::string_view key, std::string_view hash,
                                                      std::string_view content, std::string_view tag,
                                                      std::optional<LineCounts> counts) {
  // The blob goes in first, so a failure between the two inserts cannot leave a version row
  // without its content. Text that goes from A to B and back to A makes three version rows but two
  // blobs.
  auto stored = run_update(db, "INSERT OR IGNORE INTO blob(hash, content) VALUES(?1,?2)",
                           [&](SqliteStatement& statement) { statement.bind(1, hash).bind_blob(2, content); });
  if (!stored) return stored;
  return run_update(
      db, "INSERT INTO version(key, hash, epoch, src, note, hidden, added, removed) VALUES(?1,?2,?3,?4,NULL,0,?5,?6)",
      [&](SqliteStatement& statement) {
        statement.bind(1, key).bind(2, hash).bind(3, now_unix_secs()).bind(4, tag);
        // Unknown counts are bound as NULL, which keeps them distinct from a known count of 0 when
        // the list reads them back.
        statement.bind(5, counts ? std::optional(counts->added) : std::nullopt);
        statement.bind(6, counts ? std::optional(counts->removed) : std::nullopt);
      });
}

std::expected<std::vector<VersionRow>, HistoryError> history_list_versions(SqliteDb& db, std::string_view key,
                                                                         std::optional<VersionPage> page) {
  std::string sql = "SELECT id, epoch, src, note, hidden, added, removed FROM version WHERE key=?1";
  // The row comparison follows the sort order below: after (100, 7) come (100, 6) and (99, 50),
  // but not (100, 8). If `before` names no version, the subquery gives NULL, the comparison is
  // never true and the page is empty.
  if (page && page->before) sql += " AND (epoch, id) < (SELECT epoch, id FROM version WHERE id=?2)";
  sql += " ORDER BY epoch DESC, id DESC";
  // The explicit number keeps the limit at index 3 even when ?2 is not in the text. SQLite reads a
  // negative limit as no limit, and 0 gives no rows.
  if (page) sql += " LIMIT ?3";
  auto statement = db.prepare(sql);
  if (!statement) return failed(statement);
  statement->bind(1, key);
  if (page && page->before) statement->bind(2, *page->before);
  if (page) statement->bind(3, page->limit);
  std::vector<VersionRow> rows;
  for (;;) {
    const auto stepped = statement->step();
    // An error partway drops the rows read so far; a caller never gets a partial list.
    if (!stepped) return failed(stepped);
    if (*stepped == SqliteStatement::Step::done) return rows;
    VersionRow row{.id = statement->integer(0), .epoch = statement->integer(1), .src = statement->bytes(2)};
    // A NULL note stays absent instead of turning into an empty string.
    if (!statement->is_null(3)) row.note = statement->bytes(3);
    row.hidden = statement->integer(4) != 0;
    row.added = statement->optional_integer(5);
    row.removed = statement->optional_integer(6);
    rows.push_back(std::move(row));
  }
}

std::expected<void, HistoryError> history_set_note(SqliteDb& db, std::int64_t id, const std::optional<std::string>& note) {
  return run_update(db, "UPDATE version SET note=?2 WHERE id=?1", [&](SqliteStatement& statement) {
    statement.bind(1, id);
    // An absent note clears the column to NULL, the state in which new versions start.
    if (note) statement.bind(2, *note);
    else statement.bind_null(2);
  });
}

std::expected<void, HistoryError> history_set_hidden(SqliteDb& db, std::int64_t id, bool hidden) {
  return run_update(db, "UPDATE version SET hidden=?2 WHERE id=?1", [&](SqliteStatement& statement) {
    statement.bind(1, id).bind(2, std::int64_t{hidden ? 1 : 0});
  });
}

}  // namespace quelto
