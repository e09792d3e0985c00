#pragma once
// Where a body of bytes in a legacy form may be cut so that each side decodes alone to its part of
// the whole text: after a code unit that leaves the decoder with nothing pending, whatever came
// before it. A save keeps the file's own bytes before the first such place ahead of a change and
// after the first one behind it, so that a malformed byte the writer did not touch stays as it was.
#include <cstddef>
#include <string_view>
#include <vector>

#include "text/legacy_decode.h"

namespace quelto {

// A part of a body kept at its start or end: its size in bytes and that of its decoded text.
struct KeptPart {
  std::size_t bytes = 0;
  std::size_t text = 0;
};

// The longest start of `body` that ends at a cut and decodes to no more than `limit` bytes of text.
// The body's end counts only where it is a cut: a body that ends inside a sequence decodes with a
// U+FFFD for it, which bytes written after it would turn into something else.
KeptPart kept_start(LegacyEncoding encoding, std::string_view body, std::size_t limit);

// The longest end of `body` that begins at a cut at or after `from` and decodes to no more than
// `limit` bytes of text; its `bytes` are counted from the end.
KeptPart kept_end(LegacyEncoding encoding, std::string_view body, std::size_t from, std::size_t limit);

// Where each line of `body` begins, a newline ending a line, then the body's size: every line
// begins at a cut.
std::vector<std::size_t> line_starts(LegacyEncoding encoding, std::string_view body);

}  // namespace quelto
