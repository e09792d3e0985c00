/*
 * Answers with fixed values unless an environment variable overrides them.
 */
#include "platform/identity.h"

#include <charconv>
#include <string_view>

#include "platform/environment.h"

namespace quelto::platform {
namespace {

std::optional<std::uint32_t> parse_rid(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint32_t rid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rid, base);
  // The whole text must be consumed: "12x", a lone "0x" and a value over 32 bits are refused,
  // while "0x2000" gives 8192.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return rid;
}

}  // namespace

std::optional<std::uint32_t> process_integrity_rid() {
  // An override that does not parse gives nothing, not the default.
  if (auto chosen = env_value("QUELTO_FAKE_INTEGRITY_RID")) return parse_rid(*chosen);
  return kMediumIntegrityRid;
}

bool is_packaged_app() { return env_value("QUELTO_FAKE_PACKAGED") == "1"; }

}  // namespace quelto::platform
