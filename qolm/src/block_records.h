// The block pass's record of a text: every container opened and closed and every leaf block with
// its lines, in document order, reported only after the whole text has been analysed.
#pragma once

#include <cassert>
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
//
// What a shared field holds depends on the record's kind (qolm/README.md lists each field's
// owners): the fields are read and written only through the accessors below, which assert that
// the record is of a kind that owns the field.
class BlockRecord {
  uint8_t kind_ = static_cast<uint8_t>(BlockType::Paragraph);

 public:
  bool container : 1 = false;
  bool removed : 1 = false;     // a paragraph that lost all its lines to reference definitions
  bool opens_list : 1 = false;  // items: the first of their list, which holds the list's fields
  bool ordered : 1 = false;     // items that open a list
  bool loose : 1 = false;       // items that open a list
  bool has_checkbox : 1 = false;
  bool setext : 1 = false;  // heading whose last line is its underline
  char mark = 0;            // items that open a list: the bullet or ordered delimiter

  // A record of a leaf block; its lines are given with set_lines().
  static BlockRecord leaf(BlockType type) {
    BlockRecord record;
    record.set_kind(type);
    return record;
  }
  // The opening record of a container, open until set_end().
  static BlockRecord opening(BlockType type) {
    BlockRecord record;
    record.set_kind(type);
    record.container = true;
    assert(is_container_kind(type));
    return record;
  }

  BlockType type() const { return static_cast<BlockType>(kind_); }
  BlockType list_type() const { return ordered ? BlockType::OrderedList : BlockType::BulletList; }
  // A paragraph becomes a heading when an underline follows it, a quote an alert when its first
  // line is an alert marker: the shared fields the new kind reads are still unset (0) then.
  void retype(BlockType type) {
    assert((type == BlockType::Heading && this->type() == BlockType::Paragraph) ||
           (type == BlockType::Alert && this->type() == BlockType::Quote));
    assert(number_ == 0);
    set_kind(type);
  }

  // The kinds that are containers: the ones opened by a record whose contents follow it.
  static constexpr bool is_container_kind(BlockType type) {
    return type == BlockType::Quote || type == BlockType::Alert || type == BlockType::ListItem ||
           type == BlockType::Component || type == BlockType::Slot;
  }
  // The kinds whose record keeps texts beside it (BlockRecords::texts).
  static constexpr bool has_texts(BlockType type) {
    return type == BlockType::Component || type == BlockType::Slot || type == BlockType::Alert ||
           type == BlockType::CodeBlock;
  }

  // Fenced code: "`" or "~"; indented code: 0.
  char fence() const {
    assert(type() == BlockType::CodeBlock);
    return fence_;
  }
  void set_fence(char fence) {
    assert(type() == BlockType::CodeBlock && (fence == '`' || fence == '~'));
    fence_ = fence;
  }
  // Task items: " ", "x" or "X" at `offset` in the text.
  char checkbox() const {
    assert(type() == BlockType::ListItem && has_checkbox);
    return checkbox_;
  }
  uint32_t checkbox_offset() const {
    assert(type() == BlockType::ListItem);
    return checkbox_offset_;
  }
  void set_checkbox(char mark, uint32_t offset) {
    assert(type() == BlockType::ListItem && (mark == ' ' || mark == 'x' || mark == 'X'));
    has_checkbox = true;
    checkbox_ = mark;
    checkbox_offset_ = offset;
  }

  uint32_t heading_level() const {
    assert(type() == BlockType::Heading);
    return number_;
  }
  void set_heading_level(uint32_t level) {
    assert(type() == BlockType::Heading && level >= 1 && level <= 6);
    number_ = level;
  }
  uint32_t table_columns() const {
    assert(type() == BlockType::Table);
    return number_;
  }
  void set_table_columns(uint32_t columns) {
    assert(type() == BlockType::Table && columns >= 1);
    number_ = columns;
  }
  // Items that open an ordered list: the list's start number.
  uint32_t list_start() const {
    assert(type() == BlockType::ListItem && opens_list && ordered);
    return number_;
  }
  // Makes this item the first of a list.
  void open_list(bool is_ordered, char list_mark, uint32_t start) {
    assert(type() == BlockType::ListItem);
    opens_list = true;
    ordered = is_ordered;
    mark = list_mark;
    number_ = start;
  }
  // Makes this item continue the list that the item at `opener` opened.
  void continue_list(uint32_t opener) {
    assert(type() == BlockType::ListItem && !opens_list);
    list_record_ = opener;
  }
  // The record of the item that opened this item's list.
  uint32_t list_of(uint32_t own_index) const {
    assert(type() == BlockType::ListItem);
    return opens_list ? own_index : list_record_;
  }
  // Kinds with texts: their index in BlockRecords::texts plus one, 0 while they have none.
  uint32_t texts_slot() const {
    assert(has_texts(type()));
    return texts_slot_;
  }
  void set_texts_slot(uint32_t slot) {
    assert(has_texts(type()) && texts_slot_ == 0 && slot > 0);
    texts_slot_ = slot;
  }

  // Leaf blocks: lines[first_line, first_line + line_count).
  uint32_t first_line() const {
    assert(!container);
    return first_line_;
  }
  uint32_t line_count() const {
    assert(!container);
    return line_count_;
  }
  void set_lines(uint32_t first, uint32_t count) {
    assert(!container);
    first_line_ = first;
    line_count_ = count;
  }
  void add_line() {
    assert(!container);
    ++line_count_;
  }
  // Components and slots: the indentation their lines need. Set before the container is pushed:
  // the container walk's stops are worked out from it then.
  uint32_t contents_indent() const {
    assert(type() == BlockType::Component || type() == BlockType::Slot);
    return contents_indent_;
  }
  void set_contents_indent(uint32_t indent) {
    assert(type() == BlockType::Component || type() == BlockType::Slot);
    contents_indent_ = indent;
  }
  // Containers: the index of the first record after their contents; 0 while they are open (a
  // container's contents follow it, so a closed one's end is above its own index).
  uint32_t end() const {
    assert(container);
    return end_;
  }
  void set_end(uint32_t end) {
    assert(container && end_ == 0 && end > 0);
    end_ = end;
  }

 private:
  void set_kind(BlockType type) {
    assert(static_cast<uint32_t>(type) <= static_cast<uint32_t>(BlockType::Alert));
    kind_ = static_cast<uint8_t>(type);
  }

  union {
    char fence_ = 0;  // code blocks
    char checkbox_;   // items with a checkbox
  };
  // The kinds with a number (ordered lists: the start; headings: the level; tables: the column
  // count) have no texts, and those with texts (components, slots, alerts, code blocks) no number.
  // An item that continues a list keeps the index of the item that opened it.
  union {
    uint32_t number_ = 0;
    uint32_t texts_slot_;
    uint32_t list_record_;
  };
  union {
    uint32_t first_line_ = 0;  // leaves
    uint32_t checkbox_offset_;  // items
    uint32_t contents_indent_;  // components and slots
  };
  union {
    uint32_t line_count_ = 0;  // leaves
    uint32_t end_;             // containers
  };
};

static_assert(sizeof(BlockRecord) == 16, "a deep nest holds one record per container");

struct BlockRecords {
  ChunkedVector<BlockRecord> records;
  ChunkedVector<SourceLine> lines;
  std::vector<BlockTexts> texts;

  BlockTexts& texts_of(BlockRecord& record) {
    if (record.texts_slot() == 0) {
      texts.emplace_back();
      record.set_texts_slot(static_cast<uint32_t>(texts.size()));
    }
    return texts[record.texts_slot() - 1];
  }
  BlockTexts texts_of(const BlockRecord& record) const {
    const uint32_t slot = record.texts_slot();
    assert(slot <= texts.size());
    return slot == 0 ? BlockTexts{} : texts[slot - 1];
  }
};

}  // namespace qolm
