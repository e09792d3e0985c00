/*
 * Builds one contiguous text from a block's lines and records where each line starts, both in that
 * text and in the input. One of the two assign methods must run first, because the queries
 * binary-search these starts and rely on the first one lying at offset 0. The text is a view of
 * the input or of the object's own storage.
 */
#include "line_join.h"

#include <algorithm>
#include <cassert>
#include <iterator>

namespace qolm {

void JoinedLines::assign(std::string_view input, const ChunkedVector<SourceLine>& lines, uint32_t first,
                         uint32_t count) {
  starts_.clear();
  // A single line needs no copy, so the view points straight into the input.
  if (count == 1) {
    assign_range(input, lines[first].begin, lines[first].end);
    return;
  }
  storage_.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const SourceLine& line = lines[first + i];
    // Lines follow each other in the input, so that both offsets of the starts ascend.
    assert(i == 0 || line.begin > lines[first + i - 1].raw_end);
    const bool last = i + 1 == count;
    if (i > 0) storage_ += '\n';
    starts_.push_back({static_cast<uint32_t>(storage_.size()), line.begin});
    storage_.append(input.substr(line.begin, (last ? line.end : line.raw_end) - line.begin));
  }
  view_ = storage_;
}

void JoinedLines::assign_range(std::string_view input, uint32_t begin, uint32_t end) {
  starts_.assign(1, {0, begin});
  view_ = input.substr(begin, end - begin);
}

std::vector<JoinedLines::LineStart>::const_iterator JoinedLines::next_line(size_t joined_offset) const {
  return std::upper_bound(starts_.begin(), starts_.end(), joined_offset,
                          [](size_t value, const LineStart& s) { return value < s.joined; });
}

uint32_t JoinedLines::input_offset(size_t joined_offset) const {
  // With starts {0, 10} and {6, 20}, joined offset 8 falls in the second line and maps to 20 + (8
  // - 6) = 22.
  const auto it = std::prev(next_line(joined_offset));
  return it->input + static_cast<uint32_t>(joined_offset - it->joined);
}

size_t JoinedLines::line_end(size_t joined_offset) const {
  const auto next = next_line(joined_offset);
  // The byte just before the next line's start is the joining "\n", hence the minus one.
  return next == starts_.end() ? view_.size() : next->joined - 1;
}

uint32_t JoinedLines::lines_before(size_t joined_offset) const {
  // lower_bound leaves out a line that starts exactly at the offset, whereas next_line counts it
  // as already begun.
  return static_cast<uint32_t>(std::lower_bound(starts_.begin(), starts_.end(), joined_offset,
                                                [](const LineStart& s, size_t value) { return s.joined < value; }) -
                               starts_.begin());
}

}  // namespace qolm
