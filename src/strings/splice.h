#pragma once
// Replacing many parts of a large text in its own buffer: growing texts are moved from the back
// instead of copied into a second buffer of the same size.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quelto {

// [start, end) of the text becomes `text`; start == end inserts.
struct Splice {
  std::size_t start;
  std::size_t end;
  std::string_view text;  // never a view into the text being spliced
};

// Applies splices given in order of `start`, not overlapping, to `text`.
void splice_text(std::string& text, std::span<const Splice> splices);

}  // namespace quelto
