#pragma once
// Line-level helpers shared by the footnote pass and the source-line marker pass. Both work line
// by line and must agree on what a line, a code fence and a list item's content column are.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace quelto {

// The lines of a text, one at a time: split at line feeds, the carriage returns before a feed
// going with it (a text converted twice to Windows line ends has "\r\r\n"); a final line feed
// starts no further, empty line.
//
// Invariant: `start_` is 0 or just past a line feed, and at most the text's size.
class SourceLines {
 public:
  explicit SourceLines(std::string_view text) : text_(text) {}

  std::optional<std::string_view> next();

 private:
  std::string_view text_;
  std::size_t start_ = 0;  // of the next line
};

// The same lines as a list.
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
