// The parts of a fenced code block's info string: language, file name, marked lines and the rest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qolm {

struct CodeInfo {
  std::string_view language;
  std::string_view file_name;
  std::string meta;  // empty when nothing is left
  std::vector<uint32_t> marked_lines;
};

CodeInfo split_code_info(std::string_view info);

// Items "N" or "N-M" separated by spaces and commas, expanded in order; reading stops (keeping what
// it has) at anything else, at a number above 100000, a descending or too long range, or too many.
std::vector<uint32_t> parse_highlight_lines(std::string_view list);

}  // namespace qolm
