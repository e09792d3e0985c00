// The block pass's record of a text: every container opened and closed and every leaf block with
// its lines, in document order, reported only after the whole text has been analysed.
#pragma once

#include <cstdint>
#include <vector>

#include "chunked_vector.h"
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

// The texts of the few blocks that have any, kept beside the records: a component's name,
// attribute text and title, a slot's or an alert's name, a fenced code block's info string.
struct BlockTexts {
  Span name;
  Span attrs;
  Span title;
  Span info;
};

inline constexpr uint32_t kNoTexts = UINT32_MAX;

struct BlockRecord {
  BlockType type = BlockType::Paragraph;
  RecordRole role = RecordRole::Leaf;
  bool removed = false;  // a paragraph that lost all its lines to reference definitions
  // Lists and items.
  bool loose = false;
  char mark = 0;  // bullet or ordered delimiter; checkbox character of a task item
  bool has_checkbox = false;
  bool setext = false;  // heading whose last line is its underline
  char fence = 0;       // fenced code: "`" or "~"
  uint32_t number = 0;  // ordered list start; heading level; table column count
  uint32_t checkbox_offset = 0;
  uint32_t texts = kNoTexts;  // index in BlockRecords::texts
  // Leaf blocks: lines[first_line, first_line + line_count).
  uint32_t first_line = 0;
  uint32_t line_count = 0;
};

struct BlockRecords {
  ChunkedVector<BlockRecord> records;
  ChunkedVector<SourceLine> lines;
  std::vector<BlockTexts> texts;

  BlockTexts& texts_of(BlockRecord& record) {
    if (record.texts == kNoTexts) {
      record.texts = static_cast<uint32_t>(texts.size());
      texts.emplace_back();
    }
    return texts[record.texts];
  }
  BlockTexts texts_of(const BlockRecord& record) const {
    return record.texts == kNoTexts ? BlockTexts{} : texts[record.texts];
  }
};

}  // namespace qolm
