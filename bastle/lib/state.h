#pragma once
// The library's persisted state, which the host keeps in its own configuration file, and the two
// stock changes after an update check.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bastle {

struct BastleState {
  // The five update texts travel together: all describe one available update, or all are empty.
  std::string update_available_version;
  std::string update_url;
  std::string update_changelog;
  std::string update_setup_url;
  std::string update_setup_sha256;
  std::vector<nlohmann::json> feedback_pending_threads;
  std::vector<std::string> feedback_seen_reply_ids;
  std::map<std::string, std::uint32_t> feedback_reply_show_counts;
  std::uint64_t last_update_check_ts = 0;
};

using BastleStateChange = std::function<void(BastleState&)>;

// Lent by the host: `load` gives a fresh snapshot (defaults when nothing is stored); `update` applies
// a change atomically with every other writer of the configuration; a failed save is dropped.
struct BastleStateStore {
  std::function<BastleState()> load;
  std::function<void(const BastleStateChange&)> update;
};

// One update check's outcome.
struct UpdateCheckResult {
  std::string current_version;
  std::string latest_version;
  std::string url;
  std::string changelog;
  std::string setup_url;
  std::string setup_sha256;
  bool has_update = false;
};

// Stamps the check time and stores the offered update (or clears it when there is none).
void store_update_check(const BastleStateStore& store, const UpdateCheckResult& result);
// Stamps the check time and clears the offered update.
void store_no_update(const BastleStateStore& store);

// Seconds since 1970-01-01 UTC; 0 before then.
std::uint64_t unix_now_secs();

}  // namespace bastle
