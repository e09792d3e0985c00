#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace quelto {

// An unsigned 64-bit decimal number: digits with an optional leading "+", nothing else.
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);

// The same written as a number is written: digits only, no sign, no leading zero ("0" alone aside).
// Header values use this form; only the query's `tab` keeps the lenient one.
std::optional<std::uint64_t> parse_plain_decimal_u64(std::string_view text);

}  // namespace quelto
