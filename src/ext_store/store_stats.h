#pragma once
// The install counts the store publishes beside its index ("plugins/stats.json"), cached for 300 s.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

using StoreStats = std::map<std::string, std::uint64_t, std::less<>>;  // extension id to installs

// Never fails: every failure gives an empty map and leaves the cache as it was. Blocks on the network.
StoreStats fetch_store_stats();
StoreStats fetch_store_stats_at(std::uint64_t now);

// The counts of a stats document; nothing when it is not JSON or its "v" is not the integer 1.
std::optional<StoreStats> parse_store_stats(std::string_view text);

}  // namespace quelto
