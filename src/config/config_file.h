#pragma once
// config.json, the only stored form of the configuration. Nothing is kept in memory: every reader
// loads the file afresh, so a change saved by any thread or any instance shows at the next read, and
// every writer goes through update_config (config_transaction.h).
#include <expected>
#include <string>

#include "config/app_config.h"
#include "config/state_file_read.h"

namespace quelto {

// The record in config.json. Never fails: a missing file, or one that cannot be read or parsed,
// gives the defaults. When the line-break mode was never chosen, a false hard_soft_breaks turns true
// and the record is written back at once, which also creates a missing file; a file that exists but
// cannot be read or parsed is never written here.
AppConfig load_config();

// Writes the record as pretty JSON over config.json in one rename (creating the folder first). The
// operating system's message on failure, with the previous file left whole. Takes no lock.
[[nodiscard]] std::expected<void, std::string> save_config(const AppConfig& config);

// md_backup of a fresh load_config.
std::string load_md_backup();

// What is on disk, for the configuration transaction, which must not overwrite a file it could not
// read.
using ConfigFileRead = StateFileRead<AppConfig>;

// Reads config.json without the line-break migration and without writing anything.
ConfigFileRead read_config_file();

// Until the user chooses the line-break mode, soft breaks render as hard ones. True when it changed
// the record.
bool apply_line_break_default(AppConfig& config);

}  // namespace quelto
