#pragma once
// The extension state file: one ExtEntry per extension the host has recorded anything for.
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/json.h"

namespace quelto {

// Both records are read from objects only: every key has a default, so an array (even an empty one)
// would read as a record with everything at its default, and a damaged file would turn extensions the
// user turned off back on.
struct ExtEntry {
  bool enabled = true;
  json::Object settings;  // the extension's own settings, by key
  std::string last_error;
  std::uint64_t installed_at = 0;  // Unix time in seconds; 0 = never
  std::string installed_version;
  std::string installed_sha256;
  std::string revoked;  // the store's revocation reason; empty = not revoked
};

constexpr auto describe(json::Tag<ExtEntry>) {
  using E = ExtEntry;
  return json::record<E>("ExtEntry", json::defaulted("enabled", &E::enabled), json::defaulted("settings", &E::settings),
                         json::defaulted("last_error", &E::last_error),
                         json::defaulted("installed_at", &E::installed_at),
                         json::defaulted("installed_version", &E::installed_version),
                         json::defaulted("installed_sha256", &E::installed_sha256),
                         json::defaulted("revoked", &E::revoked))
      .object_only();
}

using ExtEntries = std::map<std::string, ExtEntry>;  // by extension id, ascending

struct ExtState {
  std::uint32_t version = 1;
  ExtEntries plugins;
  nlohmann::json inbound;  // kept as read, written back unchanged
  std::uint64_t store_checked_at = 0;
};

constexpr auto describe(json::Tag<ExtState>) {
  return json::record<ExtState>("ExtState", json::defaulted("version", &ExtState::version),
                                json::defaulted("plugins", &ExtState::plugins),
                                json::defaulted("inbound", &ExtState::inbound),
                                json::defaulted("store_checked_at", &ExtState::store_checked_at))
      .object_only();
}

// Reader of the `plugins` object.
[[nodiscard]] std::expected<ExtEntries, json::Error> deserialize_ext_entry(std::string_view text);

// Both forms hold the same members in the same order; they fail only on a text that is not UTF-8.
[[nodiscard]] std::expected<std::string, std::string> ext_state_to_json_pretty(const ExtState& state);
[[nodiscard]] std::expected<std::string, std::string> ext_state_to_json(const ExtState& state);

}  // namespace quelto
