#pragma once
// The history database file: where it lives, and how a connection is made ready (settings, schema,
// schema version).
#include <expected>
#include <filesystem>
#include <string_view>

#include "version_store/history_error.h"
#include "version_store/sqlite.h"

namespace quelto {

// The schema version this program reads and writes.
inline constexpr std::string_view kHistorySchemaVersion = "1";

// QUELTO_HISTORY_DB when set and not empty, else history.db in the local data folder.
std::filesystem::path history_db_path();

// Creates the file's folder, opens and prepares the database. On failure the reason, with its causes.
[[nodiscard]] std::expected<SqliteDb, HistoryError> open_history_db(const std::filesystem::path& file);

// The line written when the store cannot open and history is off for the process.
std::string history_unavailable_line(const HistoryError& error);

}  // namespace quelto
