/*
 * Turns the outcome of an update check into one change of the host's stored state, so the check
 * time and the five update texts are written together.
 */
#include "bastle/lib/state.h"

#include <chrono>

namespace bastle {

namespace {

// Clears all five texts at once; a leftover digest or address would otherwise describe an update
// no longer offered.
void clear_update(BastleState& state) {
  state.update_available_version.clear();
  state.update_url.clear();
  state.update_changelog.clear();
  state.update_setup_url.clear();
  state.update_setup_sha256.clear();
}

}  // namespace

void store_update_check(const BastleStateStore& store, const UpdateCheckResult& result) {
  // `result` is captured by reference, so the store has to run the change before `update` returns.
  store.update([&result](BastleState& state) {
    state.last_update_check_ts = unix_now_secs();
    if (!result.has_update) {
      clear_update(state);
      return;
    }
    state.update_available_version = result.latest_version;
    state.update_url = result.url;
    state.update_changelog = result.changelog;
    state.update_setup_url = result.setup_url;
    state.update_setup_sha256 = result.setup_sha256;
  });
}

void store_no_update(const BastleStateStore& store) {
  store.update([](BastleState& state) {
    state.last_update_check_ts = unix_now_secs();
    clear_update(state);
  });
}

std::uint64_t unix_now_secs() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 gives a negative count, which would become a huge number if cast.
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

}  // namespace bastle
