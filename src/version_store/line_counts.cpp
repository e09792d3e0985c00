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
// Per line of `columns`: U = V & Match[line], V = (V + U) | (V & ~Match[line]), the sum's carry
// running from the low words to the high ones. A line met at most `dense_from` times among the rows
// has its match words built from its positions as it comes, and only those words and the carry
// chains they start are touched; a line met more often (the blank lines, fences and rules that a
// rewrite keeps) would cost a step per position that way, so its match row is built once and the
// step runs over every word. Either way a column costs O(rows/64).
class BitParallelLcs {
 public:
  BitParallelLcs(const LineIds& rows, std::uint32_t distinct) : words_((rows.size() + 63) / 64), v_(words_, ~std::uint64_t{0}) {
    // The positions of each line id within `rows`, ascending (counting sort into one array).
    first_.assign(distinct + 1, 0);
    for (const auto id : rows) ++first_[id + 1];
    for (std::uint32_t id = 0; id < distinct; ++id) first_[id + 1] += first_[id];
    positions_.resize(rows.size());
    std::vector<std::uint32_t> next(first_.begin(), first_.end() - 1);
    for (std::uint32_t at = 0; at < rows.size(); ++at) positions_[next[rows[at]]++] = at;
    // Fewer than rows / dense_from lines are dense: their match rows take under 16 bytes a row.
    dense_row_.assign(distinct, kSparse);
    for (std::uint32_t id = 0; id < distinct; ++id) {
      if (first_[id + 1] - first_[id] <= dense_from()) continue;
      dense_row_[id] = static_cast<std::uint32_t>(dense_.size() / words_);
      dense_.resize(dense_.size() + words_, 0);
      std::uint64_t* row = dense_.data() + dense_.size() - words_;
      for (std::uint32_t i = first_[id]; i < first_[id + 1]; ++i) row[positions_[i] >> 6] |= std::uint64_t{1} << (positions_[i] & 63);
    }
  }

  void step(std::uint32_t id) {
    if (dense_row_[id] == kSparse) {
      sparse_step(first_[id], first_[id + 1]);
    } else {
      dense_step(dense_.data() + std::size_t{dense_row_[id]} * words_);
    }
  }

  // The LCS length of the rows and the columns stepped so far.
  std::size_t length(std::size_t rows) const {
    std::size_t zeros = 0;
    for (std::size_t word = 0; word < words_; ++word) {
      const std::size_t bits = std::min<std::size_t>(64, rows - word * 64);
      const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
      zeros += bits - static_cast<std::size_t>(std::popcount(v_[word] & mask));
    }
    return zeros;
  }

 private:
  static constexpr std::uint32_t kSparse = ~std::uint32_t{0};

  // A line met more often than this among the rows gets a match row: a step over its positions would
  // then cost more than one over every word.
  std::uint32_t dense_from() const { return static_cast<std::uint32_t>(std::max<std::size_t>(words_ / 2, 1)); }

  // One word's step; `carry` in and out. V - U is V & ~U as U lies within V.
  static std::uint64_t advance(std::uint64_t old, std::uint64_t match, std::uint64_t& carry) {
    const std::uint64_t u = old & match;
    std::uint64_t sum = 0;
    const bool first = __builtin_add_overflow(old, u, &sum);
    const bool second = __builtin_add_overflow(sum, carry, &sum);
    carry = static_cast<std::uint64_t>(first || second);
    return sum | (old & ~u);
  }

  void dense_step(const std::uint64_t* match) {
    std::uint64_t carry = 0;
    for (std::size_t word = 0; word < words_; ++word) v_[word] = advance(v_[word], match[word], carry);
  }

  // Words that neither hold a match nor receive a carry keep their value; the carry out of the top
  // word is dropped.
  void sparse_step(std::uint32_t i, std::uint32_t end) {
    std::uint64_t carry = 0;
    std::size_t word = 0;
    for (;;) {
      if (carry) {
        ++word;
      } else if (i < end) {
        word = positions_[i] >> 6;
      } else {
        break;
      }
      if (word >= words_) break;
      std::uint64_t match = 0;
      for (; i < end && (positions_[i] >> 6) == word; ++i) match |= std::uint64_t{1} << (positions_[i] & 63);
      v_[word] = advance(v_[word], match, carry);
    }
  }

  std::size_t words_;
  std::vector<std::uint64_t> v_;
  std::vector<std::uint32_t> first_;
  std::vector<std::uint32_t> positions_;
  std::vector<std::uint32_t> dense_row_;  // a dense line's row in dense_, else kSparse
  std::vector<std::uint64_t> dense_;
};

std::size_t lcs_length(const LineIds& rows, const LineIds& columns) {
  if (rows.empty() || columns.empty()) return 0;
  const std::uint32_t distinct = std::max(std::ranges::max(rows), std::ranges::max(columns)) + 1;
  BitParallelLcs lcs(rows, distinct);
  for (const auto id : columns) lcs.step(id);
  return lcs.length(rows.size());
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
