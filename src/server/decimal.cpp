/*
 * Turns text into unsigned numbers; the plain form first turns away the spellings it refuses, then
 * leaves digits and range to the lenient parser.
 */
#include "server/decimal.h"

#include <algorithm>
#include <charconv>

#include "strings/ascii.h"

namespace quelto {

std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), is_ascii_digit))
    return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only digits get this far, so an error here means overflow: "18446744073709551616" gives
  // nullopt, not a wrapped value.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> parse_plain_decimal_u64(std::string_view text) {
  if (text.starts_with('+') || (text.size() > 1 && text.starts_with('0'))) return std::nullopt;
  return parse_decimal_u64(text);
}

}  // namespace quelto
