/*
 * Maps the support library's state onto nine fields of the configuration record and back, and
 * offers both directions as a store of two callbacks. Loading goes through load_config, so it sees
 * the file as it is at that moment. Updating goes through update_config, which supplies a freshly
 * read record, or the enclosing transaction's when nested, and saves it afterwards.
 */
#include "bastle_host/bastle_state_store.h"

#include "config/config_file.h"
#include "config/config_transaction.h"

namespace quelto {

bastle::BastleState bastle_state_from_config(const AppConfig& config) {
  return {.update_available_version = config.update_available_version,
          .update_url = config.update_url,
          .update_changelog = config.update_changelog,
          .update_setup_url = config.update_setup_url,
          .update_setup_sha256 = config.update_setup_sha256,
          .feedback_pending_threads = config.feedback_pending_threads,
          .feedback_seen_reply_ids = config.feedback_seen_reply_ids,
          .feedback_reply_show_counts = config.feedback_reply_show_counts,
          .last_update_check_ts = config.last_update_check_ts};
}

// Must cover the same fields as bastle_state_from_config: one that is read there but not stored
// here would lose the library's changes. Other settings in the record stay untouched.
void store_update_feedback_state(const bastle::BastleState& state, AppConfig& config) {
  config.update_available_version = state.update_available_version;
  config.update_url = state.update_url;
  config.update_changelog = state.update_changelog;
  config.update_setup_url = state.update_setup_url;
  config.update_setup_sha256 = state.update_setup_sha256;
  config.feedback_pending_threads = state.feedback_pending_threads;
  config.feedback_seen_reply_ids = state.feedback_seen_reply_ids;
  config.feedback_reply_show_counts = state.feedback_reply_show_counts;
  config.last_update_check_ts = state.last_update_check_ts;
}

bastle::BastleStateStore config_state_store() {
  return {.load = [] { return bastle_state_from_config(load_config()); },
          .update =
              [](const bastle::BastleStateChange& change) {
                (void)update_config([&change](AppConfig& config) {
                  // Built from the transaction's own record, not an earlier load, so what another
                  // instance saved meanwhile is kept: a change that appends one reply id to three
                  // already stored saves four.
                  bastle::BastleState state = bastle_state_from_config(config);
                  change(state);
                  store_update_feedback_state(state, config);
                });
              }};
}

}  // namespace quelto
