/*
 * Turns the text after a message's prefix into numbers, flags and pairs. Flags and line numbers go
 * through parse_message_number, so its digit and range rules bind them too. The text pieces handed
 * back are views into the caller's text and must not outlive it.
 */
#include "shell/messages/ipc_arguments.h"

#include <algorithm>

namespace quelto {

std::optional<std::uint64_t> parse_message_number(std::string_view text, std::uint64_t maximum) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so value never passes maximum or wraps. With maximum 255 and
    // value 25, a next digit 5 gives 25 > 25, false, and 255 is accepted; a 6 gives 25 > 24 and
    // 256 is refused.
    if (value > (maximum - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<bool> parse_message_flag(std::string_view text) {
  const auto value = parse_message_number(text, UINT8_MAX);
  if (!value) return std::nullopt;
  return *value != 0;
}

std::optional<std::pair<std::string_view, std::string_view>> split_two_part(std::string_view argument) {
  const auto first_colon = argument.find(':');
  if (first_colon == std::string_view::npos) return std::nullopt;
  std::string_view second = argument.substr(first_colon + 1);
  second = second.substr(0, second.find(':'));
  return std::pair{argument.substr(0, first_colon), second};
}

std::optional<LineAndPath> parse_line_and_path(std::string_view argument) {
  const auto colon = argument.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto line = parse_message_number(argument.substr(0, colon), UINT32_MAX);
  const std::string_view path = argument.substr(colon + 1);
  if (!line || path.empty()) return std::nullopt;
  return LineAndPath{.auto_live_edit = std::max<std::uint32_t>(static_cast<std::uint32_t>(*line), 2), .path = path};
}

}  // namespace quelto
