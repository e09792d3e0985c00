// The block pass's record of a text: every container opened and closed and every leaf block with
// its lines, in document order, reported only after the whole text has been analysed.
#pragma once

#include <cstdint>
#include <vector>

#include "qolm.h"

namespace qolm {

struct Span {
  uint32_t begin = 0;
  uint32_t end = 0;
  bool present = false;
  uint32_t size() const { return end - begin; }
};

// One line of a leaf block. `begin` is after indentation and container marks; `end` is before
// trailing blanks (code, HTML and YAML lines keep them: end == raw_end); `indent` counts the columns
// of indentation that verbatim blocks report as spaces.
struct SourceLine {
  uint32_t begin = 0;
  uint32_t end = 0;
  uint32_t raw_end = 0;
  uint32_t indent = 0;
};

enum class RecordRole : uint8_t { Open, Close, Leaf };

struct BlockRecord {
  BlockType type = BlockType::Paragraph;
  RecordRole role = RecordRole::Leaf;
  bool removed = false;  // a paragraph that lost all its lines to reference definitions
  // Lists and items.
  bool loose = false;
  char mark = 0;  // bullet or ordered delimiter; checkbox character of a task item
  uint32_t number = 0;  // ordered list start; heading level; table column count
  bool has_checkbox = false;
  uint32_t checkbox_offset = 0;
  uint32_t opener = 0;  // for Close records: index of the matching Open record
  // Components, slots and alerts: input ranges of name, attribute text and title.
  Span name;
  Span attrs;
  Span title;
  // Leaf blocks: lines[first_line, first_line + line_count).
  uint32_t first_line = 0;
  uint32_t line_count = 0;
  bool setext = false;  // heading whose last line is its underline
  char fence = 0;       // fenced code: "`" or "~"
  Span info;            // fenced code: the info string
};

struct BlockRecords {
  std::vector<BlockRecord> records;
  std::vector<SourceLine> lines;
};

}  // namespace qolm
