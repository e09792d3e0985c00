#pragma once
// Line-level helpers shared by the footnote pass and the source-line marker pass. Both work line
// by line and must agree on what a line, a code fence and a list item's content column are.
#include <cstddef>
#include <string_view>
#include <vector>

namespace quelto {

// Lines split at line feeds; a carriage return before the feed goes with it; a final line feed
// does not start another, empty line.
std::vector<std::string_view> split_source_lines(std::string_view text);

struct FenceState {
  bool open = false;
  char fence_char = '`';
  std::size_t fence_length = 3;
};

// Whether the start-trimmed line `s` is a fence line; opens or closes the fence in `state`.
bool track_code_fence(FenceState& state, std::string_view s);

// Byte column at which a list item's content begins.
std::size_t list_content_column(std::string_view line);

}  // namespace quelto
