#include "table_layout.h"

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

// End of the code span opened by the backtick run at `pos`, or pos + run length when unclosed.
size_t skip_code_span(std::string_view row, size_t pos) {
  size_t run_end = pos;
  while (run_end < row.size() && row[run_end] == '`') ++run_end;
  const size_t length = run_end - pos;
  for (size_t p = run_end; p < row.size();) {
    if (row[p] != '`') {
      ++p;
      continue;
    }
    size_t q = p;
    while (q < row.size() && row[q] == '`') ++q;
    if (q - p == length) return q;
    p = q;
  }
  return run_end;
}

Span trimmed(std::string_view row, size_t begin, size_t end) {
  while (begin < end && is_blank_byte(row[begin])) ++begin;
  while (end > begin && is_blank_byte(row[end - 1])) --end;
  return Span{static_cast<uint32_t>(begin), static_cast<uint32_t>(end), true};
}

}  // namespace

std::vector<Span> split_table_row(std::string_view row) {
  std::vector<size_t> pipes;
  for (size_t p = 0; p < row.size();) {
    if (row[p] == '\\' && p + 1 < row.size()) {
      p += 2;
    } else if (row[p] == '`') {
      p = skip_code_span(row, p);
    } else {
      if (row[p] == '|') pipes.push_back(p);
      ++p;
    }
  }
  std::vector<Span> cells;
  size_t begin = 0;
  for (size_t i = 0; i <= pipes.size(); ++i) {
    const size_t end = i < pipes.size() ? pipes[i] : row.size();
    const bool edge = (i == 0 && end == 0) || (i == pipes.size() && begin == row.size() && !pipes.empty());
    if (!edge) cells.push_back(trimmed(row, begin, end));
    begin = end + 1;
  }
  return cells;
}

}  // namespace qolm
