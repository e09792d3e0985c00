/*
 * Finds the history database file and turns it into a ready connection. Opening goes through a
 * fixed order: folder, connection, settings, busy timeout, tables, then the version check, which
 * reads the meta table the schema step has just ensured. Failures to open, create the tables or
 * match the version are returned with their cause.
 */
#include "version_store/history_db.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "config/paths.h"

namespace quelto {
namespace {

// Runs on every open, so each statement must tolerate objects that already exist. For the same
// reason, editing a column list here does not change a table that an existing database already
// has.
constexpr std::string_view kSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS blob(hash TEXT PRIMARY KEY, content BLOB NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS version(\n"
    "  id INTEGER PRIMARY KEY, key TEXT NOT NULL, hash TEXT NOT NULL,\n"
    "  epoch INTEGER NOT NULL, src TEXT NOT NULL, note TEXT,\n"
    "  hidden INTEGER NOT NULL DEFAULT 0, added INTEGER, removed INTEGER);\n"
    "CREATE INDEX IF NOT EXISTS idx_version_key ON version(key, epoch DESC, id DESC)";

constexpr int kBusyTimeoutMs = 5000;

// A signed 64-bit decimal: an optional sign, then digits only.
std::optional<std::int64_t> parse_schema_number(std::string_view text) {
  // from_chars accepts a leading minus but no plus, so one plus is removed by hand: "+1" gives 1,
  // "++1" gives nothing.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first character that is no digit; comparing the end rejects
  // "1x", and an overflowing number arrives as an error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::expected<void, HistoryError> check_schema_version(SqliteDb& db) {
  auto select = db.prepare("SELECT value FROM meta WHERE key=?1");
  if (!select) return std::unexpected(caused("读历史库元数据失败", select.error()));
  select->bind(1, "schema_version");
  const auto stepped = select->step();
  if (!stepped) return std::unexpected(caused("读历史库元数据失败", stepped.error()));
  // No row means the database carries no version yet, so it is stamped with the current one. The
  // conflict clause keeps the insert from failing if another connection stored the row after the
  // select.
  if (*stepped == SqliteStatement::Step::done) {
    auto upsert =
        db.prepare("INSERT INTO meta(key,value) VALUES(?1,?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value");
    if (!upsert) return std::unexpected(caused("写历史库 schema 版本失败", upsert.error()));
    upsert->bind(1, "schema_version").bind(2, kHistorySchemaVersion);
    if (auto written = upsert->run(); !written) return std::unexpected(caused("写历史库 schema 版本失败", written.error()));
    return {};
  }
  const auto stored = select->text(0);
  if (!stored) return std::unexpected(caused("读历史库元数据失败", stored.error()));
  // Compared as a number, so "+1" and "01" match too. Text that is no number gives an empty
  // optional, which never equals 1 and falls through to the mismatch error.
  if (parse_schema_number(*stored) == 1) return {};
  return std::unexpected(HistoryError{"历史库 schema 版本不匹配（期望 " + std::string(kHistorySchemaVersion) + "，实际 " +
                                      *stored + "），请升级 quelto"});
}

}  // namespace

std::filesystem::path history_db_path() {
  if (const char* set = std::getenv("QUELTO_HISTORY_DB"); set && *set) return set;
  return local_data_dir() / "history.db";
}

std::expected<SqliteDb, HistoryError> open_history_db(const std::filesystem::path& file) {
  std::error_code ignored;  // a folder that cannot be made shows in the open
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  auto db = SqliteDb::open(file);
  if (!db) return std::unexpected(caused("打开历史库失败", db.error()));
  (void)db->exec("PRAGMA journal_mode=WAL");
  (void)db->exec("PRAGMA synchronous=NORMAL");
  // Set before the schema and version statements, so that they wait up to five seconds for another
  // connection's lock instead of failing at once.
  db->set_busy_timeout(kBusyTimeoutMs);
  if (auto schema = db->exec(std::string(kSchema)); !schema) return std::unexpected(caused("建历史表失败", schema.error()));
  if (auto checked = check_schema_version(*db); !checked) return std::unexpected(std::move(checked.error()));
  return std::move(*db);
}

std::string history_unavailable_line(const HistoryError& error) {
  return "[history] 历史库不可用（" + error.text + "），本会话历史功能缺席\n";
}

}  // namespace quelto
