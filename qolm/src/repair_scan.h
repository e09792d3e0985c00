// Byte-level scanners shared by the steps of the partial-Markdown repair pass. They know
// nothing of the parser: a fence run is any three backticks in a row, and code is what
// lies between two fence runs.
#pragma once

#include <cstddef>
#include <string_view>

#include "char_class.h"

namespace qolm::repair {

inline bool is_fence_run(std::string_view s, std::size_t i) {
  return i + 3 <= s.size() && s[i] == '`' && s[i + 1] == '`' && s[i + 2] == '`';
}

// A byte that is not blank and not one of the emphasis or code markers.
bool is_content_byte(char c);

// Whether the byte at `i` follows an odd number of backslashes.
bool is_escaped(std::string_view s, std::size_t i);

// Answers "does this position lie inside an open code fence" for positions that only
// grow, in one pass over the text.
class FenceTracker {
 public:
  explicit FenceTracker(std::string_view text) : text_(text) {}
  bool open_at(std::size_t position);

 private:
  std::string_view text_;
  std::size_t cursor_ = 0;
  bool open_ = false;
};

bool ends_inside_fence(std::string_view s);

// Fence runs that start after an even number of backslashes.
std::size_t fence_count(std::string_view s);

// Non-overlapping occurrences of `c` twice in a row, outside code.
std::size_t doubled_marker_count(std::string_view s, char c);

// Sum of length / 3 over the runs of three or more stars outside code.
std::size_t star_triple_count(std::string_view s);

std::size_t single_star_count(std::string_view s);
std::size_t single_underscore_count(std::string_view s);

// Backticks that are neither escaped nor part of a run of three or more.
std::size_t inline_backtick_count(std::string_view s);

// Whether `position` lies strictly between a pair of inline-code backticks.
bool inside_inline_code(std::string_view s, std::size_t position);

}  // namespace qolm::repair
