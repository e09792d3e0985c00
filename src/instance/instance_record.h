#pragma once
// The instance record: a small JSON file per running process in the `live` folder, named after its
// server port, through which another starting process finds it (port, access token, window and the
// documents it shows). It holds the token, so the folder is the user's alone (0700), each record is
// 0600, and every write replaces the whole file.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app_state/app_state.h"

namespace quelto {

// Another instance as its record shows it; the probe fills `tabs_enabled` and `probed_files`.
struct InstanceEntry {
  std::string token;
  std::string md_file;             // lower-cased
  std::vector<std::string> files;  // lower-cased
  bool tabs_enabled = false;
  std::optional<std::vector<std::string>> probed_files;  // lower-cased; none when the probe failed
  std::uint64_t hwnd = 0;
  std::uint64_t last_active = 0;
  std::uint16_t port = 0;
  pid_t pid = 0;
};

std::filesystem::path instance_record_path(const std::filesystem::path& folder, std::uint16_t port);

// The first record, right after the server is bound: only when the current tab shows a file.
void create_instance_record(const AppState& state, const std::filesystem::path& live_folder);
// Rewrites this process's record after a tab change; never creates one. Failures are silent.
void write_instance_record(const AppState& state, std::uint64_t window_handle,
                           const std::filesystem::path& live_folder);

// The records of other processes that are still alive, in listing order. A record whose process
// has ended is deleted here; one without a process id is not trusted and skipped.
std::vector<InstanceEntry> list_instances(const std::filesystem::path& live_folder, pid_t self);

// Deletes every record of this process (at shutdown).
void cleanup_live_sessions(const std::filesystem::path& live_folder, pid_t self);

}  // namespace quelto
