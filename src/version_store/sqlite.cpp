/*
 * Wraps SQLite connections and prepared statements so that failures come back as message text
 * instead of result codes. A connection prepares a statement, which is then bound, stepped and
 * read. Bind calls chain and do not report failure themselves: the first error is kept and
 * returned by the next step. Column reads refer to the current row, so they belong after a step
 * that returned a row and before the next one.
 */
#include "version_store/sqlite.h"

namespace quelto {

std::expected<SqliteDb, std::string> SqliteDb::open(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  const int code = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  SqliteDb db(raw);  // closes a half-opened handle on failure too
  // SQLite leaves the handle null when it cannot allocate one; the message then comes from the
  // result code alone.
  if (code != SQLITE_OK) return std::unexpected(raw ? std::string(sqlite3_errmsg(raw)) : sqlite3_errstr(code));
  return db;
}

std::expected<void, std::string> SqliteDb::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return {};
  // The message is copied before SQLite's buffer is freed; freeing a null pointer does nothing.
  std::string text = message ? message : error_text();
  sqlite3_free(message);
  return std::unexpected(std::move(text));
}

std::expected<SqliteStatement, std::string> SqliteDb::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  // The length is passed, so `sql` needs no terminating zero. With no tail pointer requested, text
  // after the first statement is ignored, so several statements belong in exec.
  if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return std::unexpected(error_text());
  }
  // The statement keeps the raw connection pointer for its error messages, so the connection must
  // stay open while the statement is in use.
  return SqliteStatement(db_.get(), statement);
}

void SqliteDb::set_busy_timeout(int milliseconds) { sqlite3_busy_timeout(db_.get(), milliseconds); }

std::string SqliteDb::error_text() const { return sqlite3_errmsg(db_.get()); }

void SqliteStatement::note_bind(int code) {
  // The message is read at once, because a later call on the connection can replace it. Later bind
  // errors do not overwrite the first.
  if (code != SQLITE_OK && !bind_error_) bind_error_ = sqlite3_errmsg(db_);
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may go
  // away before the step. Parameter indexes start at 1.
  note_bind(sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

SqliteStatement& SqliteStatement::bind_blob(int index, std::string_view bytes) {
  // A zero-length blob still binds as a blob, never as NULL.
  note_bind(bytes.empty() ? sqlite3_bind_zeroblob(statement_.get(), index, 0)
                          : sqlite3_bind_blob64(statement_.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  note_bind(sqlite3_bind_int64(statement_.get(), index, value));
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::optional<std::int64_t> value) {
  return value ? bind(index, *value) : bind_null(index);
}

SqliteStatement& SqliteStatement::bind_null(int index) {
  note_bind(sqlite3_bind_null(statement_.get(), index));
  return *this;
}

std::expected<SqliteStatement::Step, std::string> SqliteStatement::step() {
  // A statement with a failed bind never runs; otherwise the unbound parameter would be taken as
  // NULL.
  if (bind_error_) return std::unexpected(*bind_error_);
  switch (sqlite3_step(statement_.get())) {
    case SQLITE_ROW: return Step::row;
    case SQLITE_DONE: return Step::done;
    default: return std::unexpected(std::string(sqlite3_errmsg(db_)));
  }
}

// Steps to the end and discards any rows on the way, for statements whose effect matters and not
// their output.
std::expected<void, std::string> SqliteStatement::run() {
  for (;;) {
    auto stepped = step();
    if (!stepped) return std::unexpected(std::move(stepped.error()));
    if (*stepped == Step::done) return {};
  }
}

bool SqliteStatement::is_null(int column) const {
  return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(statement_.get(), column); }

std::optional<std::int64_t> SqliteStatement::optional_integer(int column) const {
  // SQLite reads NULL as the integer 0, so the null test has to come first to keep the two apart.
  if (is_null(column)) return std::nullopt;
  return integer(column);
}

std::string SqliteStatement::bytes(int column) const {
  const void* data = sqlite3_column_blob(statement_.get(), column);
  const int size = sqlite3_column_bytes(statement_.get(), column);
  // A null pointer comes back for NULL and for an empty blob, so both give an empty string.
  return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

std::expected<std::string, std::string> SqliteStatement::text(int column) const {
  // The type is checked before the read because sqlite3_column_text would convert a number to text
  // and hide the mismatch.
  const auto type = sqlite3_column_type(statement_.get(), column);
  if (type != SQLITE_TEXT) return std::unexpected(std::string("the value is not text"));
  const auto* data = sqlite3_column_text(statement_.get(), column);
  // Asked after the text call, so the size is that of the UTF-8 form; passing it keeps embedded
  // zero bytes.
  const int size = sqlite3_column_bytes(statement_.get(), column);
  return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace quelto
