#include "layout_checks.h"

#ifndef NDEBUG

#include <cassert>
#include <cstdint>
#include <vector>

#include "block_lines.h"

namespace qolm {

namespace {

constexpr uint32_t kNone = UINT32_MAX;

bool inside(std::string_view text, const Span& span) {
  return !span.present || (span.begin <= span.end && span.end <= text.size());
}

// Each line inside the text; a block's lines one after another, each on a line of its own; the
// rest of a tab that containers took part of narrower than a tab stop.
void check_lines(std::string_view text, const BlockRecord& record, const ChunkedVector<SourceLine>& lines) {
  assert(record.first_line() <= lines.size() && record.line_count() <= lines.size() - record.first_line());
  for (uint32_t i = record.first_line(); i < record.first_line() + record.line_count(); ++i) {
    const SourceLine& line = lines[i];
    assert(line.begin <= line.end && line.end <= line.raw_end && line.raw_end <= text.size());
    assert(line.indent < 4);
    assert(i == record.first_line() || line.begin > lines[i - 1].raw_end);
  }
}

// The fields of the kinds that own them.
void check_fields(std::string_view text, const BlockRecord& record) {
  const BlockType type = record.type();
  assert(record.container == BlockRecord::is_container_kind(type));
  assert(!record.removed || type == BlockType::Paragraph);
  assert(!record.setext || type == BlockType::Heading);
  assert(type == BlockType::ListItem || !(record.opens_list || record.has_checkbox));
  assert(record.opens_list || !(record.ordered || record.loose || record.mark != 0));
  switch (type) {
    case BlockType::Paragraph: assert(record.removed || record.line_count() > 0); break;
    case BlockType::Heading:
      assert(record.heading_level() >= 1 && record.heading_level() <= 6);
      assert(!record.setext || record.line_count() >= 2);
      break;
    case BlockType::Table:
      assert(record.table_columns() >= 1 && record.table_columns() <= kMaxTableColumns);
      assert(record.line_count() >= 2);  // the header row and the delimiter row
      break;
    case BlockType::CodeBlock:
      assert(record.fence() == 0 || record.fence() == '`' || record.fence() == '~');
      break;
    case BlockType::ListItem:
      if (record.has_checkbox) {
        assert(record.checkbox_offset() < text.size() && text[record.checkbox_offset()] == record.checkbox());
      }
      if (record.opens_list) {
        assert(record.ordered ? record.mark == '.' || record.mark == ')'
                              : record.mark == '-' || record.mark == '+' || record.mark == '*');
      }
      break;
    default: break;
  }
}

}  // namespace

void check_block_records(std::string_view text, const BlockRecords& blocks) {
  const ChunkedVector<BlockRecord>& records = blocks.records;
  const auto count = static_cast<uint32_t>(records.size());
  assert(count == records.size());
  std::vector<uint32_t> open;                 // the containers around the record being looked at
  std::vector<uint32_t> parent(count, kNone);  // of each record: the container it is in
  std::vector<uint32_t> last_item(count, kNone);  // of each list's first item: its last item so far
  std::vector<bool> texts_taken(blocks.texts.size(), false);
  uint32_t lines_end = 0;  // where the lines of the leaves so far end
  for (uint32_t i = 0; i < count; ++i) {
    while (!open.empty() && records[open.back()].end() == i) open.pop_back();
    const BlockRecord& record = records[i];
    const uint32_t outer = open.empty() ? kNone : open.back();
    parent[i] = outer;
    check_fields(text, record);
    if (BlockRecord::has_texts(record.type()) && record.texts_slot() != 0) {
      const uint32_t slot = record.texts_slot() - 1;
      assert(slot < blocks.texts.size() && !texts_taken[slot]);
      texts_taken[slot] = true;
      const BlockTexts& texts = blocks.texts[slot];
      assert(inside(text, texts.name) && inside(text, texts.attrs) && inside(text, texts.title) &&
             inside(text, texts.info));
    }
    if (record.container) {
      // Contents follow their container and close no later than the containers around it.
      assert(record.end() > i && record.end() <= count);
      assert(outer == kNone || record.end() <= records[outer].end());
      open.push_back(i);
    } else {
      check_lines(text, record, blocks.lines);
      // Leaves take their lines in document order; a paragraph that gave its one line to the
      // table after it keeps it only on paper.
      if (!record.removed) {
        assert(record.first_line() >= lines_end);
        lines_end = record.first_line() + record.line_count();
      }
    }
    if (record.type() == BlockType::ListItem) {
      const uint32_t list = record.list_of(i);
      if (!record.opens_list) {
        // A list's items share its first item's parent, and each opens where the one before closed.
        assert(list < i && records[list].type() == BlockType::ListItem && records[list].opens_list);
        assert(parent[list] == outer);
        assert(last_item[list] != kNone && records[last_item[list]].end() == i);
      }
      last_item[list] = i;
    }
  }
  for (const uint32_t container : open) assert(records[container].end() == count);
}

}  // namespace qolm

#endif  // NDEBUG
