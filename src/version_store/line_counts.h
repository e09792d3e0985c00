#pragma once
// How many lines a version added and removed against the one before it: the counts of a minimal line
// diff, computed exactly in bounded time without building the diff itself.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quelto {

struct LineCounts {
  std::int64_t added = 0;
  std::int64_t removed = 0;
};

// A line ends after "\r\n", a lone "\r" or "\n", and keeps its terminator; text after the last
// terminator is a last line; the empty text has none.
std::vector<std::string_view> split_lines(std::string_view text);

// The counts of `content` against `base` (the empty text when there is no base): with L the length of
// a longest common subsequence of their lines, removed = base lines - L and added = content lines - L.
// Nothing when either side is not valid UTF-8. Costs O(N*M/64) word steps at worst, far less for
// documents that share most lines or share none.
std::optional<LineCounts> line_counts(std::string_view base, std::string_view content);

}  // namespace quelto
