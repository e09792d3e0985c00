#pragma once
// What the shell, the library and the file watcher call to keep versions: each reads what it needs,
// records through the process's store and never fails towards its caller (errors are logged).
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace quelto {

// The configured minimum interval between automatic versions: ui.history_interval_secs, 180 when
// absent; 0 means none.
std::uint32_t history_interval();

// Records the content of the document under the tag, with the configured interval.
void record_version_tagged(const std::filesystem::path& document, std::string_view content, std::string_view tag);

// Reads the document and records it under the tag, with the configured interval; a read error
// records nothing. Blocks: callers run it on the blocking pool.
void record_external_job(const std::filesystem::path& document, std::string_view tag);

// Reads the document and records it as "quelto-close", however recent the newest version is.
void record_close_version(const std::filesystem::path& document);

}  // namespace quelto
