#include "text/line_runs.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "text/common_ends.h"

namespace quelto {
namespace {

// The furthest old line reached on each diagonal k = old - new, for k from -d to d.
struct Frontier {
  std::int64_t d = 0;
  std::vector<std::int64_t> reach;  // 2d + 1 entries
  std::int64_t at(std::int64_t k) const { return reach[static_cast<std::size_t>(k + d)]; }
};

// Whether diagonal k at step d is reached from k + 1 (a line added) rather than from k - 1.
bool from_above(const Frontier& previous, std::int64_t k, std::int64_t d) {
  return k == -d || (k != d && previous.at(k - 1) < previous.at(k + 1));
}

std::vector<LineRun> runs_of_path(const std::vector<Frontier>& steps, std::int64_t x, std::int64_t y) {
  std::vector<LineRun> runs;
  for (auto d = static_cast<std::int64_t>(steps.size()) - 1; d > 0; --d) {
    const Frontier& previous = steps[static_cast<std::size_t>(d - 1)];
    const std::int64_t k = x - y;
    const bool above = from_above(previous, k, d);
    const std::int64_t previous_x = previous.at(above ? k + 1 : k - 1);
    const std::int64_t snake_x = above ? previous_x : previous_x + 1;  // where this step's equal lines begin
    if (x > snake_x) runs.push_back({static_cast<std::size_t>(snake_x), static_cast<std::size_t>(snake_x - k),
                                     static_cast<std::size_t>(x - snake_x)});
    x = previous_x;
    y = previous_x - (above ? k + 1 : k - 1);
  }
  if (x > 0) runs.push_back({0, 0, static_cast<std::size_t>(x)});
  std::ranges::reverse(runs);
  return runs;
}

// The same for lines whose first and last lines differ.
std::optional<std::vector<LineRun>> shortest_path_runs(std::span<const std::string_view> old_lines,
                                                       std::span<const std::string_view> new_lines,
                                                       std::size_t most_edits) {
  const auto n = static_cast<std::int64_t>(old_lines.size());
  const auto m = static_cast<std::int64_t>(new_lines.size());
  const std::int64_t most = std::min<std::int64_t>(n + m, static_cast<std::int64_t>(most_edits));
  std::vector<Frontier> steps;
  for (std::int64_t d = 0; d <= most; ++d) {
    Frontier frontier{.d = d, .reach = std::vector<std::int64_t>(static_cast<std::size_t>(2 * d + 1))};
    for (std::int64_t k = -d; k <= d; k += 2) {
      std::int64_t x = 0;
      if (d > 0) {
        const Frontier& previous = steps.back();
        x = from_above(previous, k, d) ? previous.at(k + 1) : previous.at(k - 1) + 1;
      }
      std::int64_t y = x - k;
      while (x < n && y < m && old_lines[static_cast<std::size_t>(x)] == new_lines[static_cast<std::size_t>(y)]) {
        ++x;
        ++y;
      }
      frontier.reach[static_cast<std::size_t>(k + d)] = x;
      if (x >= n && y >= m) {
        steps.push_back(std::move(frontier));
        return runs_of_path(steps, n, m);
      }
    }
    steps.push_back(std::move(frontier));
  }
  return std::nullopt;
}

}  // namespace

// The unchanged first and last lines are set aside first: the search then spans only the lines
// between the first change and the last.
std::optional<std::vector<LineRun>> equal_line_runs(std::span<const std::string_view> old_lines,
                                                    std::span<const std::string_view> new_lines,
                                                    std::size_t most_edits) {
  const auto [first, last] = common_ends(old_lines, new_lines);
  auto between = shortest_path_runs(old_lines.subspan(first, old_lines.size() - first - last),
                                    new_lines.subspan(first, new_lines.size() - first - last), most_edits);
  if (!between) return std::nullopt;
  std::vector<LineRun> runs;
  if (first > 0) runs.push_back({0, 0, first});
  for (const LineRun& run : *between) runs.push_back({run.old_start + first, run.new_start + first, run.count});
  if (last > 0) runs.push_back({old_lines.size() - last, new_lines.size() - last, last});
  return runs;
}

}  // namespace quelto
