#pragma once
// The start-up check of the store's revocation list, so a revoked extension is switched off even
// when the user never opens the store. At most every six hours, on a thread of its own.
#include <cstdint>

namespace quelto {

inline constexpr std::uint64_t kRevocationCheckInterval = 6 * 60 * 60;

// Whether a check is due at `now` after the last one at `checked_at` (a time ahead counts as now).
bool revocation_check_due(std::uint64_t checked_at, std::uint64_t now);

// Once per process: logs and returns when the last check is under six hours old, else starts the
// check on a detached thread and returns at once.
void start_plugin_revocation_check();

// The check itself: fetch, parse and apply, with one log line for a failure. Blocks on the network.
void run_ext_revocation_check();

}  // namespace quelto
