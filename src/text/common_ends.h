#pragma once
// How much two sequences share at their start and, after that, at their end.
#include <algorithm>
#include <cstddef>
#include <ranges>

namespace quelto {

struct CommonEnds {
  std::size_t start = 0;
  std::size_t end = 0;  // never overlapping the start in either sequence
};

template <std::ranges::random_access_range Range>
CommonEnds common_ends(const Range& a, const Range& b) {
  const auto start = static_cast<std::size_t>(std::ranges::mismatch(a, b).in1 - std::ranges::begin(a));
  const auto rest_a = std::views::drop(a, start) | std::views::reverse;
  const auto rest_b = std::views::drop(b, start) | std::views::reverse;
  const auto end = static_cast<std::size_t>(std::ranges::mismatch(rest_a, rest_b).in1 - std::ranges::begin(rest_a));
  return {start, end};
}

}  // namespace quelto
