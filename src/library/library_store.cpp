/*
 * Keeps one library in memory per process and reconciles it with library.json, which other
 * processes may also write. Work on it happens while a LockedLibrary is held. Openings gather in
 * the session list through record_open and reach the history only in flush_session_opens;
 * favourites are merged from the file, changed and saved under one lock; positions are merged
 * entry by entry by their time. file_read guards the file: while it is false, save_library refuses
 * to write.
 */
#include "library/library_store.h"

#include <algorithm>
#include <utility>

#include "config/config_file.h"
#include "library/library_file.h"
#include "library/library_positions.h"
#include "library/local_day.h"
#include "strings/utf8.h"
#include "util/atomic_write.h"
#include "version_store/recording_hooks.h"
#include "version_store/recording_queue.h"

namespace quelto {
namespace {

constexpr std::size_t kHistoryLimit = 200;

std::mutex& library_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Called with the library file read as it should stand in memory; an unreadable file counts as not
// read, and an unparsable one as the empty library once its content is safe beside it.
LibraryData take_file_content(LibraryState& state, LibraryFileRead read) {
  switch (read.state) {
    case StateFileState::loaded:
    case StateFileState::missing:
      state.file_read = true;
      return std::move(read.record);
    case StateFileState::unreadable:
      state.file_read = false;
      state.read_problem = std::move(read.problem);
      return {};
    case StateFileState::unparsable:
      break;
  }
  // The content last copied aside is remembered, so reading the same broken file again makes no
  // second copy, while different broken content is copied anew.
  if (state.corrupt_kept != read.content) {
    if (auto kept = keep_corrupt_copy(library_path(), read.content); !kept) {
      state.file_read = false;
      state.read_problem = std::move(kept.error());
      return {};
    }
    state.corrupt_kept = std::move(read.content);
  }
  // Reached only once a copy is kept, since this flag lets the next save replace the broken file.
  state.file_read = true;
  return {};
}

LibraryState& library_state() {
  // Created on first use from the file; the caller holds the process lock.
  static LibraryState state = [] {
    LibraryState initial;
    // The outcome of the read is recorded in `initial` as well, so a failed first read leaves
    // empty data that cannot be saved.
    initial.data = take_file_content(initial, read_library_file());
    return initial;
  }();
  return state;
}

std::unexpected<std::string> unreadable_file(const LibraryState& state) {
  return std::unexpected("library.json could not be read: " + state.read_problem);
}

// Whatever is not "dir" counts as "file", an empty kind included.
std::string_view favorite_kind(std::string_view kind) { return kind == "dir" ? "dir" : "file"; }

// The history has one entry per document and local day: an opening on a day already listed
// replaces that entry, one on another day is added.
void add_session_entry_to_history(std::vector<HistoryEntry>& history, const HistoryEntry& opened) {
  const auto key = path_key(opened.path);
  const auto day = local_date_string(opened.last_open);
  const auto same = std::ranges::find_if(
      history, [&](const HistoryEntry& entry) { return history_entry_matches(key, day, entry); });
  if (same == history.end()) {
    history.push_back(opened);
  } else {
    *same = opened;
  }
  // Sorting newest first has to come before the cut, so that with 201 entries it is the oldest
  // that goes.
  std::ranges::stable_sort(history, std::ranges::greater{}, &HistoryEntry::last_open);
  if (history.size() > kHistoryLimit) history.resize(kHistoryLimit);
}

}  // namespace

// Building the state on first use reads the file, so both locks must be held by then. Members are
// initialised in the order the class declares them, not the order written here.
LockedLibrary::LockedLibrary()
    : process_lock_(library_mutex()), file_lock_(lock_library_file()), state_(&library_state()) {}

// Version, history and favourites are replaced by the file's; only positions are merged. An edit
// to the history or favourites must therefore come after this call and be saved, or the next merge
// drops it. The session list is not touched, and after a failed read the memory stays as it was.
void merge_library_from_disk(LockedLibrary& library) {
  LibraryState& state = library.state();
  LibraryData disk = take_file_content(state, read_library_file());
  if (!state.file_read) return;
  merge_positions(disk.positions, state.data.positions, state.changed_positions);
  state.data = std::move(disk);
}

std::expected<void, std::string> save_library(LockedLibrary& library) {
  LibraryState& state = library.state();
  if (!state.file_read) return unreadable_file(state);
  if (auto written = write_library_file(state.data); !written) return written;
  // Cleared only after a successful write: after a failed one the positions still count as
  // unsaved, and changed_positions still decides ties in the next merge.
  state.positions_dirty = false;
  state.changed_positions.clear();
  state.last_save = std::chrono::steady_clock::now();
  return {};
}

std::expected<void, std::string> flush_positions(LockedLibrary& library) {
  LibraryState& state = library.state();
  LibraryData disk = take_file_content(state, read_library_file());
  if (!state.file_read) return unreadable_file(state);
  state.data.version = disk.version;
  state.data.history = std::move(disk.history);
  state.data.favorites = std::move(disk.favorites);
  merge_positions(disk.positions, state.data.positions, state.changed_positions);
  state.data.positions = std::move(disk.positions);
  // The merge can exceed the limit: 500 positions in the file and one new in memory make 501, so
  // the oldest is removed.
  trim_positions(state.data.positions);
  return save_library(library);
}

void flush_positions_if_dirty() {
  LockedLibrary library;
  // The error is dropped, but a failed flush leaves positions_dirty set, so the next call tries
  // again.
  if (library.state().positions_dirty) (void)flush_positions(library);
}

std::expected<void, std::string> flush_session_opens() {
  if (!is_history_enabled()) return {};
  LockedLibrary library;
  merge_library_from_disk(library);
  LibraryState& state = library.state();
  // Without a readable file the openings stay in memory for the next try.
  if (!state.file_read) return unreadable_file(state);
  std::vector<HistoryEntry> opened = std::exchange(state.session, {});
  std::ranges::stable_sort(opened, std::ranges::less{}, &HistoryEntry::last_open);
  for (const auto& entry : opened) add_session_entry_to_history(state.data.history, entry);
  return save_library(library);
}

void record_open(const std::filesystem::path& document) {
  // The opened content is kept as a version whether or not the recent-documents history is on.
  post_recording([document] { record_external_job(document, "external-open"); });
  if (!is_history_enabled()) return;
  HistoryEntry opened{path_text(document), now_unix_secs()};
  const auto key = path_key(opened.path);
  const auto day = local_date_string(opened.last_open);
  const auto matches = [&](const HistoryEntry& entry) { return history_entry_matches(key, day, entry); };
  LockedLibrary library;
  LibraryState& state = library.state();
  // Reopening a document on the same local day keeps the first time: opened at 09:00 and again at
  // 15:00, it stays at 09:00. The session is searched before the history, and the history is the
  // copy in memory, not merged again here.
  if (auto earlier = std::ranges::find_if(state.session, matches); earlier != state.session.end()) {
    opened.last_open = earlier->last_open;
  } else if (auto known = std::ranges::find_if(state.data.history, matches); known != state.data.history.end()) {
    opened.last_open = known->last_open;
  }
  // Matches by path alone, whatever the day, so the session holds at most one entry per document.
  std::erase_if(state.session, [&](const HistoryEntry& entry) { return path_key(entry.path) == key; });
  state.session.push_back(std::move(opened));
}

std::expected<bool, std::string> toggle_favorite(const std::filesystem::path& path, std::string_view kind) {
  const std::string stored_kind(favorite_kind(kind));
  const auto text = path_text(path);
  const auto key = path_key(text);
  const auto same = [&](const FavoriteEntry& entry) { return entry.kind == stored_kind && path_key(entry.path) == key; };
  LockedLibrary library;
  // Merging first makes the toggle act on the file's current favourites, including changes by
  // another process. After a failed read nothing is toggled.
  merge_library_from_disk(library);
  if (!library.state().file_read) return unreadable_file(library.state());
  auto& favorites = library.data().favorites;
  const bool was_favorite = std::ranges::any_of(favorites, same);
  if (was_favorite) {
    std::erase_if(favorites, same);
  } else {
    favorites.push_back({text, now_unix_secs(), stored_kind});
  }
  if (auto saved = save_library(library); !saved) return std::unexpected(saved.error());
  // The new state: true when the favourite was just added.
  return !was_favorite;
}

bool check_favorite(const std::filesystem::path& path, std::string_view kind) {
  const auto key = path_key(path.native());
  LockedLibrary library;
  // If the file cannot be read, the answer comes from the favourites already in memory.
  merge_library_from_disk(library);
  return std::ranges::any_of(library.data().favorites, [&](const FavoriteEntry& entry) {
    return entry.kind == kind && path_key(entry.path) == key;
  });
}

// A setting that is absent counts as on.
bool is_history_enabled() { return load_config().ui.history_enabled.value_or(true); }

// `key` must already be a path_key result, since only the entry's path is folded here. `day` is
// compared as text with the entry's local date, so it must have the format local_date_string
// gives.
bool history_entry_matches(std::string_view key, std::string_view day, const HistoryEntry& entry) {
  return path_key(entry.path) == key && local_date_string(entry.last_open) == day;
}

}  // namespace quelto
