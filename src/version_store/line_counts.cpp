#include "version_store/line_counts.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <span>
#include <unordered_map>

#include "strings/utf8.h"

namespace quelto {
namespace {

using LineIds = std::vector<std::uint32_t>;

// Calls `visit` with each line of `text`, as split_lines divides it.
template <typename Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r') {
      if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
    } else if (text[at] != '\n') {
      continue;
    }
    visit(text.substr(start, at + 1 - start));
    start = at + 1;
  }
  if (start < text.size()) visit(text.substr(start));
}

std::int64_t line_count(std::string_view text) {
  std::int64_t count = 0;
  for_each_line(text, [&](std::string_view) { ++count; });
  return count;
}

// Each distinct line text gets one number, shared by both sides, so lines compare as integers.
std::pair<LineIds, LineIds> intern(std::span<const std::string_view> old_lines,
                                   std::span<const std::string_view> new_lines) {
  std::unordered_map<std::string_view, std::uint32_t> ids;
  ids.reserve(old_lines.size() + new_lines.size());
  const auto number = [&](std::span<const std::string_view> lines) {
    LineIds numbered;
    numbered.reserve(lines.size());
    for (const auto line : lines) numbered.push_back(ids.try_emplace(line, static_cast<std::uint32_t>(ids.size())).first->second);
    return numbered;
  };
  auto old_ids = number(old_lines);
  auto new_ids = number(new_lines);
  return {std::move(old_ids), std::move(new_ids)};
}

// A line found on one side only is in no common subsequence: dropping it changes no LCS length and
// makes a full rewrite cost nothing beyond the numbering.
void keep_shared_lines(LineIds& old_ids, LineIds& new_ids) {
  const std::uint32_t distinct =
      std::max(old_ids.empty() ? 0 : std::ranges::max(old_ids), new_ids.empty() ? 0 : std::ranges::max(new_ids)) + 1;
  std::vector<std::uint8_t> sides(distinct, 0);
  for (const auto id : old_ids) sides[id] |= 1;
  for (const auto id : new_ids) sides[id] |= 2;
  std::erase_if(old_ids, [&](std::uint32_t id) { return sides[id] != 3; });
  std::erase_if(new_ids, [&](std::uint32_t id) { return sides[id] != 3; });
}

// LCS length, bit-parallel (Hyyrö): bit i of V is 0 where row i of the DP table gained a match.
// Per line of `columns`: U = V & Match[line], V = (V + U) | (V - U), and since U lies within V,
// V - U = V & ~U. Words that neither hold a match nor receive a carry keep their value, so only the
// matched words and their carry chains are touched: O(rows*columns/64) at worst, usually far less.
std::size_t lcs_length(const LineIds& rows, const LineIds& columns) {
  if (rows.empty() || columns.empty()) return 0;
  const std::uint32_t distinct = std::max(std::ranges::max(rows), std::ranges::max(columns)) + 1;
  // The positions of each line id within `rows`, ascending (counting sort into one array).
  std::vector<std::uint32_t> first(distinct + 1, 0);
  for (const auto id : rows) ++first[id + 1];
  for (std::uint32_t id = 0; id < distinct; ++id) first[id + 1] += first[id];
  std::vector<std::uint32_t> positions(rows.size());
  {
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    for (std::uint32_t at = 0; at < rows.size(); ++at) positions[next[rows[at]]++] = at;
  }
  const std::size_t words = (rows.size() + 63) / 64;
  std::vector<std::uint64_t> v(words, ~std::uint64_t{0});
  for (const auto id : columns) {
    std::uint32_t i = first[id];
    const std::uint32_t end = first[id + 1];
    std::uint64_t carry = 0;
    std::size_t word = 0;
    for (;;) {
      if (carry) {
        ++word;
      } else if (i < end) {
        word = positions[i] >> 6;
      } else {
        break;
      }
      if (word >= words) break;  // the carry out of the top word is dropped
      std::uint64_t match = 0;
      for (; i < end && (positions[i] >> 6) == word; ++i) match |= std::uint64_t{1} << (positions[i] & 63);
      const std::uint64_t old = v[word];
      const std::uint64_t u = old & match;
      const std::uint64_t sum = old + u;
      const std::uint64_t with_carry = sum + carry;
      carry = static_cast<std::uint64_t>(sum < old) | static_cast<std::uint64_t>(with_carry < sum);
      v[word] = with_carry | (old & ~u);
    }
  }
  std::size_t zeros = 0;
  for (std::size_t word = 0; word < words; ++word) {
    const std::size_t bits = std::min<std::size_t>(64, rows.size() - word * 64);
    const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    zeros += bits - static_cast<std::size_t>(std::popcount(v[word] & mask));
  }
  return zeros;
}

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

std::optional<LineCounts> line_counts(std::string_view base, std::string_view content) {
  if (!is_valid_utf8(base) || !is_valid_utf8(content)) return std::nullopt;
  // A side without lines shares none with the other: a document's first version is counted without
  // listing, numbering and comparing its lines (for a large one, about half of recording it).
  if (base.empty() || content.empty()) return LineCounts{.added = line_count(content), .removed = line_count(base)};
  const auto old_lines = split_lines(base);
  const auto new_lines = split_lines(content);
  std::size_t prefix = 0;
  const std::size_t shorter = std::min(old_lines.size(), new_lines.size());
  while (prefix < shorter && old_lines[prefix] == new_lines[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < shorter - prefix &&
         old_lines[old_lines.size() - 1 - suffix] == new_lines[new_lines.size() - 1 - suffix]) {
    ++suffix;
  }
  const std::span<const std::string_view> old_middle(old_lines.begin() + prefix, old_lines.end() - suffix);
  const std::span<const std::string_view> new_middle(new_lines.begin() + prefix, new_lines.end() - suffix);
  auto [old_ids, new_ids] = intern(old_middle, new_middle);
  keep_shared_lines(old_ids, new_ids);
  // The shorter side runs along the bits: fewer words per step.
  const std::size_t common = prefix + suffix + (old_ids.size() <= new_ids.size() ? lcs_length(old_ids, new_ids)
                                                                                 : lcs_length(new_ids, old_ids));
  return LineCounts{.added = static_cast<std::int64_t>(new_lines.size() - common),
                    .removed = static_cast<std::int64_t>(old_lines.size() - common)};
}

}  // namespace quelto
