#pragma once
// The command line's two modifiers, taken out of the argument list before anything else reads it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

struct CommandLine {
  std::vector<std::string> arguments;  // the program name first, the modifiers removed
  bool new_window = false;
  std::optional<std::uint32_t> locate_line;
};

// An unsigned 32-bit decimal number, with an optional leading "+".
std::optional<std::uint32_t> parse_locate_line(std::string_view text);

// Takes out a first "--new-window" and every "--locate N" and "--locate=N" (a later valid form
// replaces an earlier one). Nothing when "--new-window" has no argument after it.
std::optional<CommandLine> read_modifiers(std::vector<std::string> arguments);

}  // namespace quelto
