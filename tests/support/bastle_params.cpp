/*
 * Builds support library parameters in which identity callbacks answer constants and the state
 * store works on the caller's MemoryState.
 */
#include "support/bastle_params.h"

namespace quelto::testing {

// The callbacks capture `site` and `memory` by value, so they stay usable after the caller's own
// variables are gone, and the state lives as long as any of them.
bastle::BastleParams test_params(const std::string& site, const std::filesystem::path& update_dir,
                                 const std::shared_ptr<MemoryState>& memory) {
  // Designated initializers have to follow the order in which BastleParams declares its members.
  return {.app_slug = "quelto",
          .display_name = "quelto",
          .version = "2.0.31",
          .edition = "pro",
          .signing_key = kTestSigningKey,
          .feedback_base = site + "/feedback/device",
          .manifest_url = site + "/api/latest.json",
          .website = site,
          .update_dir = update_dir,
          .download_bases = {site + "/download/", "https://example.invalid/quelto/releases/download/"},
          .tools_url = site + "/api/tools.json",
          .installer_url_fn = [site](const std::string& v) { return site + "/download/quelto-setup-pro-" + v + ".exe"; },
          .installer_name_fn = [](const std::string& v) { return "quelto-setup-pro-" + v + ".exe"; },
          .is_store_fn = [] { return false; },
          .legacy_id_fn = [] { return std::string("legacy-1"); },
          .hw_id_fn = [] { return std::string("hw-1"); },
          .open_count_fn = [] { return std::uint32_t{7}; },
          .state_store = {.load = [memory] { return memory->snapshot(); },
                          .update =
                              [memory](const bastle::BastleStateChange& change) {
                                // Held while `change` runs, so `change` must not call snapshot()
                                // on the same state: the mutex is not recursive. The count rises
                                // even if nothing was altered.
                                std::lock_guard lock(memory->mutex);
                                change(memory->state);
                                ++memory->updates;
                              }},
          .edition_release = true};
}

}  // namespace quelto::testing
