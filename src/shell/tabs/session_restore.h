#pragma once
// The tabs of a saved session, built without rendering: only the active one is rendered at start-up,
// the others when the user first shows them.
#include <cstddef>
#include <memory>

#include "app_state/app_state.h"
#include "records/session_snapshot.h"
#include "shell/context/ipc_context.h"

namespace quelto {

// Appends the session's tabs, skipping documents another process holds (with a log line), and makes
// the session's active tab active (the first restored one when that was skipped). Answers how many
// tabs it restored.
std::size_t restore_session_tabs(AppState& state, DocWatchers* watcher, const SessionSnapshot& session);

}  // namespace quelto
