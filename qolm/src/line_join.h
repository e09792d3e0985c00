// Joins the lines of a leaf block into one text for the inline and reference scanners, and maps
// offsets of that text back to the input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "block_records.h"

namespace qolm {

class JoinedLines {
 public:
  // Lines [first, first + count) of `lines`; every line but the last keeps its trailing blanks.
  void assign(std::string_view input, const ChunkedVector<SourceLine>& lines, uint32_t first, uint32_t count);
  // A single range of the input, taken as it is.
  void assign_range(std::string_view input, uint32_t begin, uint32_t end);

  std::string_view text() const { return view_; }
  uint32_t input_offset(size_t joined_offset) const;
  // The end of the line holding `joined_offset`: the offset of its line end, or the text's size.
  size_t line_end(size_t joined_offset) const;
  // How many lines start before `joined_offset`.
  uint32_t lines_before(size_t joined_offset) const;

 private:
  struct LineStart {
    uint32_t joined;
    uint32_t input;
  };
  // The first line starting after `joined_offset`.
  std::vector<LineStart>::const_iterator next_line(size_t joined_offset) const;
  std::string storage_;
  std::string_view view_;
  std::vector<LineStart> starts_;
};

}  // namespace qolm
