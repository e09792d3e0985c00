#pragma once
// session.json beside config.json: the documents open in tabs, kept across runs while tabs are on.
#include <filesystem>
#include <optional>

#include "app_state/app_state.h"
#include "records/session_snapshot.h"

namespace quelto {

std::filesystem::path session_path();

// The session to restore: its tabs whose files still exist, the active index moved with them; none
// when there is nothing usable (a missing, corrupt or foreign-version file, or no tab left).
std::optional<SessionSnapshot> load_session(const std::filesystem::path& file);

// The snapshot of the tabs that show a file, the active one marked; a tab whose path is no valid
// UTF-8 cannot be written and is left out with a log line.
SessionSnapshot session_snapshot_of(const AppState& state);

// Replaces the file with the current tabs while tabs are on. Failures are logged; the old file stays.
// With no document left in any tab the file stays as it is: the documents last open come back.
void save_session(const AppState& state, const std::filesystem::path& file);

// At window close, when tabs are on and the user asked for it: the next start begins empty.
void clear_session(bool tabs_enabled, const std::filesystem::path& file);

}  // namespace quelto
