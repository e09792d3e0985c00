#pragma once
// The store index: the catalogue of installable extensions that the store publishes as one JSON
// document, read into records, and the rules that say which version of an entry may be installed.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quelto {

struct StoreVersion {
  std::string version;
  std::string min_host_version;
  std::string url;
  std::string sha256;  // lower-case hexadecimal; empty: no digest given
  std::uint64_t size = 0;
};

// One entry of "plugins", kept as its raw object; its versions are read from it when needed.
struct StorePlugin {
  std::string id;
  nlohmann::json entry;
};

struct StoreRevocation {
  std::string id;
  std::vector<std::string> versions;
  nlohmann::json reason;  // a text or texts by language code; null when absent
  bool all = false;
};

using StoreRevocations = std::vector<StoreRevocation>;

struct StoreIndex {
  std::string generated;
  std::vector<StorePlugin> plugins;  // by id, byte order
  StoreRevocations revoked;          // document order
};

// The index, or "bad-json: ..." / "bad-schema: v=N". Bad entries are skipped with a line on
// standard error; bad revocation records are dropped silently.
[[nodiscard]] std::expected<StoreIndex, std::string> parse_ext_store_index(std::string_view text);

// The entry's versions with a non-empty version text, newest first (equal versions in document order).
std::vector<StoreVersion> parse_store_versions(const StorePlugin& plugin);

// The reason (in that language, else "revoked") of the first record that revokes that version of
// that extension; nothing when none does.
std::optional<std::string> find_revocation(const StoreRevocations& revoked, std::string_view id,
                                           std::string_view version, std::string_view lang);

// Why this version may not be installed ("revoked", "bad-url", "host-too-old"); nothing when it may.
std::optional<std::string_view> check_store_version(std::string_view id, const StoreRevocations& revoked,
                                                    const StoreVersion& version);

// The newest version that may be installed.
std::optional<StoreVersion> pick_store_version(const StorePlugin& plugin, const StoreRevocations& revoked);

// Empty when some version may be installed; else "no-version" (none listed) or the newest
// version's refusal.
std::string store_blocked_reason(const StorePlugin& plugin, const StoreRevocations& revoked);

}  // namespace quelto
