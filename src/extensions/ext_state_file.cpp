#include "extensions/ext_state_file.h"

#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "config/paths.h"
#include "config/state_file_lock.h"
#include "config/state_file_read.h"
#include "extensions/ext_manifest.h"
#include "util/atomic_write.h"

namespace quelto {

namespace {

// Orders the writers of this process; the lock file orders them against other instances. Always
// taken before the lock file.
std::mutex ext_state_lock;

// A copy of the state file as every successful write left it: what a damaged file is read as.
std::filesystem::path last_good_path() {
  std::filesystem::path path = plugins_state_path();
  path += ".last-good";
  return path;
}

bool usable(StateFileState state) { return state == StateFileState::loaded || state == StateFileState::missing; }

// The state of a state file that exists but cannot be used: the last good copy, else every installed
// extension turned off, so that nothing the user or the store turned off runs again until the user
// turns it on.
ExtState recovered_state() {
  StateFileRead<ExtState> kept = read_state_file<ExtState>(last_good_path());
  if (kept.state == StateFileState::loaded) return std::move(kept.record);
  ExtState off;
  for (const ExtManifest& ext : scan_installed_exts()) off.plugins[ext.id].enabled = false;
  return off;
}

std::expected<void, std::string> change_locked(const ExtStateChange& change) {
  const std::filesystem::path path = plugins_state_path();
  StateFileRead<ExtState> read = read_state_file<ExtState>(path);
  if (read.state == StateFileState::unreadable) return std::unexpected(read.problem);
  ExtState state = usable(read.state) ? std::move(read.record) : recovered_state();
  const auto before = ext_state_to_json(state);
  change(state);
  const auto after = ext_state_to_json(state);
  // A damaged file is replaced by the first change, even one that changes nothing it read as.
  if (usable(read.state) && before && after && *before == *after) return {};
  if (read.state == StateFileState::unparsable) {
    if (auto kept = keep_corrupt_copy(path, read.content); !kept) return kept;
  }
  auto pretty = ext_state_to_json_pretty(state);
  if (!pretty) return std::unexpected(pretty.error());
  if (auto written = write_file_atomic(path, *pretty); !written) return written;
  static TempFileCounter last_good_copies;
  if (auto copied = write_file_atomically(last_good_path(), *pretty, last_good_copies, 0666, TargetLink::replace);
      !copied)
    std::fputs(fmt::format("[ext] 写 plugins-state.json 的完好副本失败: {}\n", copied.error()).c_str(), stderr);
  return {};
}

}  // namespace

ExtState load_ext_state() {
  StateFileRead<ExtState> read = read_state_file<ExtState>(plugins_state_path());
  return usable(read.state) ? std::move(read.record) : recovered_state();
}

ExtEntry ext_entry_or_default(const ExtState& state, std::string_view id) {
  const auto found = state.plugins.find(std::string(id));
  return found == state.plugins.end() ? ExtEntry{} : found->second;
}

std::optional<platform::LockFile> lock_ext_state() {
  std::filesystem::path lock_path = plugins_state_path();
  lock_path += ".lock";
  if (const auto folder = lock_path.parent_path(); !folder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  return lock_state_file(lock_path);
}

std::expected<void, std::string> write_file_atomic(const std::filesystem::path& target, std::string_view bytes) {
  static TempFileCounter temporary_files;
  return write_file_atomically(target, bytes, temporary_files);
}

std::expected<void, std::string> update_ext_state(const ExtStateChange& change) {
  std::lock_guard hold(ext_state_lock);
  const std::optional<platform::LockFile> lock_file = lock_ext_state();
  auto written = change_locked(change);
  if (!written) std::fputs(fmt::format("[ext] 写 plugins-state.json 失败: {}\n", written.error()).c_str(), stderr);
  return written;
}

ExtEntry& ext_entry_for_change(ExtState& state, std::string_view id) {
  return state.plugins.try_emplace(std::string(id)).first->second;
}

}  // namespace quelto
