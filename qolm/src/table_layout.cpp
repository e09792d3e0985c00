#include "table_layout.h"

#include <algorithm>
#include <utility>

#include "char_class.h"

namespace qolm {

ColumnLayout read_delimiter_row(std::string_view row, uint32_t columns) {
  ColumnLayout layout;
  size_t p = 0;
  for (uint32_t column = 0; column < columns; ++column) {
    while (p < row.size() && (row[p] == '|' || is_blank_byte(row[p]))) ++p;
    const bool left = p < row.size() && row[p] == ':';
    if (left) ++p;
    const size_t dashes_begin = p;
    while (p < row.size() && row[p] == '-') ++p;
    const auto dashes = static_cast<uint32_t>(p - dashes_begin);
    const bool right = p < row.size() && row[p] == ':';
    if (right) ++p;
    layout.alignments.push_back(left && right ? CellAlign::Center
                                : left        ? CellAlign::Left
                                : right       ? CellAlign::Right
                                              : CellAlign::Unset);
    layout.dashes.push_back(dashes);
  }
  return layout;
}

namespace {

// The backtick runs of one row, ordered by length, then position: the run that closes a code span
// is found by bisection, so that runs closing nothing cost no scans to the row's end.
class BacktickRuns {
 public:
  explicit BacktickRuns(std::string_view row) {
    for (size_t p = row.find('`'); p != std::string_view::npos; p = row.find('`', p)) {
      const size_t begin = p;
      while (p < row.size() && row[p] == '`') ++p;
      runs_.push_back({p - begin, begin});
    }
    std::sort(runs_.begin(), runs_.end());
  }

  // The end of the first run of exactly `length` backticks that starts at or after `from`, or npos.
  size_t closing_end(size_t length, size_t from) const {
    const auto it = std::lower_bound(runs_.begin(), runs_.end(), std::pair{length, from});
    return it != runs_.end() && it->first == length ? it->second + length : std::string_view::npos;
  }

 private:
  std::vector<std::pair<size_t, size_t>> runs_;  // length, start
};

// End of the code span opened by the backtick run at `pos`, or pos + run length when unclosed.
size_t skip_code_span(std::string_view row, size_t pos, const BacktickRuns& runs) {
  size_t run_end = pos;
  while (run_end < row.size() && row[run_end] == '`') ++run_end;
  const size_t close = runs.closing_end(run_end - pos, run_end);
  return close == std::string_view::npos ? run_end : close;
}

// End of the wiki link "[[target]]" or "[[target|label]]" whose "[[" starts at `pos`, or npos. Links
// are resolved before pipes split a row, so the pipe of a wiki link belongs to the link; code spans
// and escapes come first, so brackets and pipes inside them do not count.
size_t skip_wiki_link(std::string_view row, size_t pos, const BacktickRuns& runs) {
  constexpr size_t kMaxTarget = 100;
  if (pos + 1 >= row.size() || row[pos + 1] != '[') return std::string_view::npos;
  const size_t begin = pos + 2;
  size_t target_end = std::string_view::npos;
  size_t p = begin;
  while (p < row.size() && row[p] != '[' && row[p] != ']') {
    if (row[p] == '\\' && p + 1 < row.size()) {
      p += 2;
    } else if (row[p] == '`') {
      p = skip_code_span(row, p, runs);
    } else {
      if (row[p] == '|' && target_end == std::string_view::npos) target_end = p;
      ++p;
    }
  }
  if (row.compare(p, 2, "]]") != 0) return std::string_view::npos;
  const size_t target = (target_end == std::string_view::npos ? p : target_end) - begin;
  if (target == 0 || target > kMaxTarget) return std::string_view::npos;
  return p + 2;
}

Span trimmed(std::string_view row, size_t begin, size_t end) {
  while (begin < end && is_blank_byte(row[begin])) ++begin;
  while (end > begin && is_blank_byte(row[end - 1])) --end;
  return Span{static_cast<uint32_t>(begin), static_cast<uint32_t>(end), true};
}

}  // namespace

void split_table_row(std::string_view row, bool wiki_links, std::vector<Span>& cells) {
  const BacktickRuns runs(row);
  cells.clear();
  size_t begin = 0;
  bool any_pipe = false;
  for (size_t p = 0; p < row.size();) {
    size_t wiki_end = std::string_view::npos;
    if (row[p] == '\\' && p + 1 < row.size()) {
      p += 2;
    } else if (row[p] == '`') {
      p = skip_code_span(row, p, runs);
    } else if (wiki_links && row[p] == '[' && (wiki_end = skip_wiki_link(row, p, runs)) != std::string_view::npos) {
      p = wiki_end;
    } else {
      if (row[p] == '|') {
        if (p > 0) cells.push_back(trimmed(row, begin, p));  // a leading pipe only opens the row
        any_pipe = true;
        begin = p + 1;
      }
      ++p;
    }
  }
  if (!(any_pipe && begin == row.size())) cells.push_back(trimmed(row, begin, row.size()));  // a trailing pipe closes it
}

}  // namespace qolm
