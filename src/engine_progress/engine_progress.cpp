/*
 * Keeps one progress entry per engine id in a process-wide map behind one mutex. Downloads change
 * entries through update, and readers get a copy from the snapshot. A run goes from begin through
 * fetch_start, accepted and chunk for each fetched file, or file_present for a cached one, to done
 * or fail. Nothing enforces that order: an update for an unknown id simply creates its entry.
 */
#include "engine_progress/engine_progress.h"

#include <mutex>

namespace quelto {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, EngineProgress, std::less<>> entries;
};

Registry& registry() {
  static Registry* const instance = new Registry;  // never destroyed: downloads may outlive main
  return *instance;
}

// Applies the change to the id's entry, made fresh when the id has none yet.
template <typename Change>
void update(std::string_view id, Change change) {
  // The change runs with the lock held, so it must not call another function of this registry:
  // std::mutex is not recursive and the thread would block itself.
  Registry& shared = registry();
  std::lock_guard lock(shared.mutex);
  auto entry = shared.entries.find(id);
  if (entry == shared.entries.end()) entry = shared.entries.emplace(std::string(id), EngineProgress{}).first;
  change(entry->second);
}

}  // namespace

std::string_view engine_phase_name(EnginePhase phase) {
  switch (phase) {
    case EnginePhase::connecting: return "connecting";
    case EnginePhase::downloading: return "downloading";
    case EnginePhase::writing: return "writing";
    case EnginePhase::done: return "done";
    case EnginePhase::error: return "error";
  }
  // Reached only by a value outside the enumerators. With no default case, compilers can warn when
  // a new phase lacks a name.
  return "error";
}

void engine_progress_begin(std::string_view id, std::uint64_t file_count) {
  // Replacing the whole entry also clears the error and counts left by an earlier run.
  update(id, [file_count](EngineProgress& entry) { entry = EngineProgress{.file_count = file_count}; });
}

void engine_progress_fetch_start(std::string_view id, std::string_view file, std::uint64_t file_index) {
  update(id, [&](EngineProgress& entry) {
    entry.phase = EnginePhase::connecting;
    entry.file = file;
    entry.file_index = file_index;
    // Each attempt counts from zero, so bytes from a failed mirror are not added to those of the
    // next.
    entry.received = 0;
    entry.total = 0;
  });
}

void engine_progress_accepted(std::string_view id, std::uint64_t declared_length) {
  update(id, [declared_length](EngineProgress& entry) {
    entry.phase = EnginePhase::downloading;
    entry.total = declared_length;
  });
}

void engine_progress_chunk(std::string_view id, std::uint64_t bytes) {
  update(id, [bytes](EngineProgress& entry) {
    entry.phase = EnginePhase::downloading;
    entry.received += bytes;
  });
}

void engine_progress_file_present(std::string_view id, std::string_view file, std::uint64_t file_index) {
  update(id, [&](EngineProgress& entry) {
    entry.file = file;
    entry.file_index = file_index;
    // One of one makes the file count as whole: file 2 of 4 gives (1 + 1) / 4, half the bar.
    entry.received = 1;
    entry.total = 1;
  });
}

void engine_progress_writing(std::string_view id) {
  update(id, [](EngineProgress& entry) { entry.phase = EnginePhase::writing; });
}

void engine_progress_done(std::string_view id) {
  update(id, [](EngineProgress& entry) {
    entry.phase = EnginePhase::done;
    entry.error.clear();
    // Together with the next line this fills the bar when no length was declared: 4 files and 500
    // bytes received give index 4 and 500 of 500, so (3 + 1) / 4.
    if (entry.file_count != 0) entry.file_index = entry.file_count;
    if (entry.total == 0) entry.total = entry.received;
  });
}

void engine_progress_fail(std::string_view id, std::string_view message) {
  // File, index and byte counts stay, so a snapshot still shows where the download stopped.
  update(id, [message](EngineProgress& entry) {
    entry.phase = EnginePhase::error;
    entry.error = message;
  });
}

std::map<std::string, EngineProgress> engine_progress_snapshot() {
  Registry& shared = registry();
  std::lock_guard lock(shared.mutex);
  // The two maps differ in comparator type, so the result is built from a range. The copy is
  // complete before the lock is released.
  return {shared.entries.begin(), shared.entries.end()};
}

}  // namespace quelto
