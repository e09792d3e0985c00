/*
 * Strips the modifiers from its own copy of the argument list and keeps their values, leaving the
 * other arguments in order.
 */
#include "entry/command_line.h"

#include <charconv>

namespace quelto {

std::optional<std::uint32_t> parse_locate_line(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t line = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), line);
  // The whole text must be used up: "+12" gives 12, but "12a" stops early and 4294967296
  // overflows, so both give nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return line;
}

std::optional<CommandLine> read_modifiers(std::vector<std::string> arguments) {
  CommandLine line;
  if (arguments.size() > 1 && arguments[1] == "--new-window") {
    line.new_window = true;
    arguments.erase(arguments.begin() + 1);
    if (arguments.size() < 2) return std::nullopt;
  }
  constexpr std::string_view kJoined = "--locate=";
  std::size_t i = 1;
  // Erasing moves the next argument to index i, so i advances only past arguments that stay.
  while (i < arguments.size()) {
    if (arguments[i] == "--locate") {
      if (i + 1 < arguments.size()) {
        // A bad value stays in the list: "--locate notes.md" loses only the flag.
        if (const auto value = parse_locate_line(arguments[i + 1])) {
          line.locate_line = value;
          arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
      }
      arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (arguments[i].starts_with(kJoined)) {
      if (const auto value = parse_locate_line(std::string_view(arguments[i]).substr(kJoined.size()))) {
        line.locate_line = value;
      }
      arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  line.arguments = std::move(arguments);
  return line;
}

}  // namespace quelto
