#pragma once
// The process's copy of library.json and the operations on it. Several processes share the file:
// before every change (and every read that answers a request) the file is read again and its history
// and favourites replace the in-memory ones; positions are merged entry by entry, the newer winning.
// Every read-modify-write holds this process's lock and library.json.lock, so the processes take turns.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_data.h"
#include "platform/file_lock.h"

namespace quelto {

struct LibraryState {
  LibraryData data;
  std::vector<HistoryEntry> session;  // opened by this process, merged into the history at close
  std::chrono::steady_clock::time_point last_save = std::chrono::steady_clock::now();
  bool positions_dirty = false;
  // Keys of the positions reported here since the last save: they win a same-second tie against the
  // file, so a report is never lost to another instance's report of that second.
  std::set<std::string> changed_positions;
  // Whether the last read of the file succeeded; a library that could not be read is never written over.
  bool file_read = false;
  std::string read_problem;
  std::optional<std::string> corrupt_kept;  // the unparsable content already copied aside
};

// The process's library, locked for as long as this lives (the process lock, then the file lock).
class LockedLibrary {
 public:
  LockedLibrary();
  LibraryState& state() { return *state_; }
  LibraryData& data() { return state_->data; }

 private:
  std::unique_lock<std::mutex> process_lock_;
  std::optional<platform::LockFile> file_lock_;
  LibraryState* state_;
};

// Replaces history and favourites with the file's and keeps in-memory positions that are newer.
// An unreadable file leaves everything as it is (and blocks the next save).
void merge_library_from_disk(LockedLibrary& library);

// Writes the in-memory library over the file; refused when the last read failed.
[[nodiscard]] std::expected<void, std::string> save_library(LockedLibrary& library);

// Positions written with the file's history and favourites; the newer position of a path wins.
[[nodiscard]] std::expected<void, std::string> flush_positions(LockedLibrary& library);
void flush_positions_if_dirty();

// At window close: this run's openings go into the history (200 newest kept) and the file is saved.
[[nodiscard]] std::expected<void, std::string> flush_session_opens();

// A document was opened: its content is recorded as a version on a thread of its own, and it is
// remembered in this run's session list; the file is not written.
void record_open(const std::filesystem::path& document);

// Adds or removes a favourite of that kind ("dir", anything else is "file"); whether it is a
// favourite afterwards.
[[nodiscard]] std::expected<bool, std::string> toggle_favorite(const std::filesystem::path& path,
                                                               std::string_view kind);
bool check_favorite(const std::filesystem::path& path, std::string_view kind);

// The configuration's ui.history_enabled, read anew; absent counts as enabled.
bool is_history_enabled();

// Whether the entry names that document and its opening falls on that local day.
bool history_entry_matches(std::string_view key, std::string_view day, const HistoryEntry& entry);

}  // namespace quelto
