#pragma once
// The lines two texts share, in order: a shortest edit script between their lines (Myers' greedy
// algorithm), told as the runs of lines it keeps.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quelto {

// A run of `count` equal lines at `old_start` of the old lines and `new_start` of the new ones.
struct LineRun {
  std::size_t old_start = 0;
  std::size_t new_start = 0;
  std::size_t count = 0;
  friend bool operator==(const LineRun&, const LineRun&) = default;
};

// The runs of a longest common subsequence of lines, in order; nothing when more than `most_edits`
// lines would have to be removed or added (the search's time and memory grow with their square).
std::optional<std::vector<LineRun>> equal_line_runs(std::span<const std::string_view> old_lines,
                                                    std::span<const std::string_view> new_lines,
                                                    std::size_t most_edits);

}  // namespace quelto
