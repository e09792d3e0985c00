/*
 * Supplies install counts by extension id, from a cache slot shared by all calls or else from the
 * network. fetch_store_stats_at asks the slot first, then downloads and parses, and stores only a
 * document that parsed.
 */
#include "ext_store/store_stats.h"

#include <chrono>

#include "ext_store/fresh_slot.h"
#include "json/json_members.h"
#include "ext_store/store_http.h"
#include "json/json.h"
#include "services/service_urls.h"
#include "util/unix_time.h"

namespace quelto {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kStatsLimit = 4 * 1024 * 1024;

FreshSlot<StoreStats>& stats_cache() {
  static FreshSlot<StoreStats> slot;
  return slot;
}

}  // namespace

// A valid document without a "stats" object gives an empty map, not nothing, so that result is
// cached as well. Single records without an unsigned "total" are left out: a total of 12 is kept,
// the text "12" is not.
std::optional<StoreStats> parse_store_stats(std::string_view text) {
  auto document = json::parse_value(text);
  if (!document) return std::nullopt;
  if (json_unsigned_member(*document, "v") != 1) return std::nullopt;
  StoreStats stats;
  const nlohmann::json* counts = json_member(*document, "stats");
  if (counts == nullptr || !counts->is_object()) return stats;
  for (const auto& [id, record] : counts->items()) {
    const nlohmann::json* total = json_member(record, "total");
    if (total != nullptr && json_is_unsigned(*total)) stats.emplace(id, total->get<std::uint64_t>());
  }
  return stats;
}

StoreStats fetch_store_stats() { return fetch_store_stats_at(now_unix_secs()); }

StoreStats fetch_store_stats_at(std::uint64_t now) {
  const std::optional<std::string> url = ext_store_endpoint("plugins/stats.json");
  if (!url) return {};
  if (auto cached = stats_cache().fresh(*url, now)) return std::move(*cached);
  auto text = store_get(*url, {.total = 5s, .max_body = kStatsLimit});
  if (!text) return {};
  auto stats = parse_store_stats(*text);
  if (!stats) return {};
  // The slot gets its copy before the map is moved out to the caller.
  stats_cache().replace(*url, now, *stats);
  return std::move(*stats);
}

}  // namespace quelto
