#pragma once
// The version history of every document: one SQLite connection behind one lock for the process,
// opened at first use. When it cannot open, history is off for the process: recordings do nothing
// and queries answer as if the history were empty.
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "version_store/history_error.h"
#include "version_store/sqlite.h"

namespace quelto {

class VersionStore {
 public:
  // A store with history off.
  VersionStore() = default;
  explicit VersionStore(SqliteDb db) : db_(std::move(db)) {}

  // The connection under the store's lock, or a null connection while history is off.
  class Held {
   public:
    SqliteDb* db() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }

   private:
    friend class VersionStore;
    Held(std::mutex& mutex, SqliteDb* db) : lock_(mutex), db_(db) {}
    std::unique_lock<std::mutex> lock_;
    SqliteDb* db_;
  };
  [[nodiscard]] Held hold() { return Held(mutex_, db_ ? &*db_ : nullptr); }

 private:
  std::mutex mutex_;
  std::optional<SqliteDb> db_;
};

// The process's store, opened on the first call (later callers wait for it); an open that fails is
// logged once and never retried.
VersionStore& history_store();

// Records the content as the key's newest version unless the newest already holds this content, or
// the interval (seconds; 0 = none) has not passed since the newest was recorded. The line counts are
// computed with the lock released; the newest version is checked again before the insert.
[[nodiscard]] std::expected<void, HistoryError> record_version(VersionStore& store, std::string_view key,
                                                               std::string_view content, std::string_view tag,
                                                               std::uint32_t interval_secs);

// True when an interval is set, there is a newest version and fewer than `interval_secs` seconds have
// passed since it (a newest version from the future counts as within).
bool history_within_interval(std::optional<std::int64_t> latest_epoch, std::uint32_t interval_secs, std::int64_t now);

}  // namespace quelto
