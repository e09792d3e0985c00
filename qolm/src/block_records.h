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

// The texts of the few blocks that have any, kept beside the records: a component's name,
// attribute text and title, a slot's or an alert's name, a fenced code block's info string.
struct BlockTexts {
  Span name;
  Span attrs;
  Span title;
  Span info;
};

// A container's record opens it; its contents are the records up to `end`, where it closes. A text
// of nothing but nested containers or short list items holds one record for each, so the record
// packs its kind and flags into four bytes and shares its fields between containers and leaves.
// A list has no record of its own: its first item's record opens it too, and it closes with the
// item that no sibling follows.
struct BlockRecord {
  BlockType type() const { return static_cast<BlockType>(kind); }
  void set_type(BlockType type) { kind = static_cast<uint8_t>(type); }
  BlockType list_type() const { return ordered ? BlockType::OrderedList : BlockType::BulletList; }

  uint8_t kind = static_cast<uint8_t>(BlockType::Paragraph);
  bool container : 1 = false;
  bool removed : 1 = false;     // a paragraph that lost all its lines to reference definitions
  bool opens_list : 1 = false;  // items: the first of their list, which holds the list's fields
  bool ordered : 1 = false;     // items that open a list
  bool loose : 1 = false;       // items that open a list
  bool has_checkbox : 1 = false;
  bool setext : 1 = false;  // heading whose last line is its underline
  char mark = 0;            // items that open a list: the bullet or ordered delimiter
  union {
    char fence = 0;  // fenced code: "`" or "~"
    char checkbox;   // task items: " ", "x" or "X"
  };
  // The kinds with a number (ordered lists: the start; headings: the level; tables: the column
  // count) have no texts, and those with texts (components, slots, alerts, code blocks) no number:
  // they keep their index in BlockRecords::texts plus one there, 0 while they have none. An item
  // that continues a list keeps the index of the item that opened it.
  union {
    uint32_t number = 0;
    uint32_t texts_slot;
    uint32_t list_record;
  };
  // Leaf blocks: lines[first_line, first_line + line_count). Items: the checkbox offset.
  // Components and slots: the indentation their lines need. Containers: the index of the first
  // record after their contents.
  union {
    uint32_t first_line = 0;
    uint32_t checkbox_offset;
    uint32_t contents_indent;
  };
  union {
    uint32_t line_count = 0;
    uint32_t end;
  };

  // The record of the item that opened this item's list.
  uint32_t list_of(uint32_t own_index) const { return opens_list ? own_index : list_record; }
};

static_assert(sizeof(BlockRecord) == 16, "a deep nest holds one record per container");

struct BlockRecords {
  ChunkedVector<BlockRecord> records;
  ChunkedVector<SourceLine> lines;
  std::vector<BlockTexts> texts;

  BlockTexts& texts_of(BlockRecord& record) {
    if (record.texts_slot == 0) {
      texts.emplace_back();
      record.texts_slot = static_cast<uint32_t>(texts.size());
    }
    return texts[record.texts_slot - 1];
  }
  BlockTexts texts_of(const BlockRecord& record) const {
    return record.texts_slot == 0 ? BlockTexts{} : texts[record.texts_slot - 1];
  }
};

}  // namespace qolm
