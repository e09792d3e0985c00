#pragma once
// A thin owner of the SQLite C API: one connection and its prepared statements, every value bound as
// a parameter. Errors come back as the library's own message text.
#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

class SqliteStatement;

class SqliteDb {
 public:
  // Opens read-write, creating the file when missing.
  [[nodiscard]] static std::expected<SqliteDb, std::string> open(const std::filesystem::path& file);

  // Runs statements that take no parameters, one after another.
  [[nodiscard]] std::expected<void, std::string> exec(const std::string& sql);
  [[nodiscard]] std::expected<SqliteStatement, std::string> prepare(std::string_view sql);
  void set_busy_timeout(int milliseconds);
  std::string error_text() const;

 private:
  struct Close {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  explicit SqliteDb(sqlite3* db) : db_(db) {}
  std::unique_ptr<sqlite3, Close> db_;
};

class SqliteStatement {
 public:
  enum class Step { row, done };

  // Parameters are numbered from 1, as in the statement text (?1, ?2, ...).
  SqliteStatement& bind(int index, std::string_view text);
  SqliteStatement& bind_blob(int index, std::string_view bytes);
  SqliteStatement& bind(int index, std::int64_t value);
  SqliteStatement& bind(int index, std::optional<std::int64_t> value);
  SqliteStatement& bind_null(int index);

  // The first bind error, if any, is reported by the next step.
  [[nodiscard]] std::expected<Step, std::string> step();
  // Steps a statement that returns no rows to its end.
  [[nodiscard]] std::expected<void, std::string> run();

  bool is_null(int column) const;
  std::int64_t integer(int column) const;
  std::optional<std::int64_t> optional_integer(int column) const;
  std::string bytes(int column) const;  // a text or blob column, exactly as stored
  // A text column; fails with the library's message when the value cannot be read as text.
  [[nodiscard]] std::expected<std::string, std::string> text(int column) const;

 private:
  friend class SqliteDb;
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
  void note_bind(int code);

  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
  std::optional<std::string> bind_error_;
};

}  // namespace quelto
