#pragma once
// The argument forms of page messages. Every parser answers nothing for a malformed argument, which
// makes the message do nothing.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace quelto {

// Decimal digits with an optional leading "+"; nothing for an empty text, a sign "-", any other
// character or a value above the maximum.
std::optional<std::uint64_t> parse_message_number(std::string_view text, std::uint64_t maximum = UINT64_MAX);

// An unsigned 8-bit number: non-zero is true (so "2" is true and "256" fails).
std::optional<bool> parse_message_flag(std::string_view text);

// "first:second[:more...]": the first two pieces; nothing without a second piece.
std::optional<std::pair<std::string_view, std::string_view>> split_two_part(std::string_view argument);

struct LineAndPath {
  std::uint32_t auto_live_edit = 0;  // the line, at least 2
  std::string_view path;
};
// "line:path", split at the first colon (the path may hold more); nothing for an unparsable line or
// an empty path.
std::optional<LineAndPath> parse_line_and_path(std::string_view argument);

}  // namespace quelto
