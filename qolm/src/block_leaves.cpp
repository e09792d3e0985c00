/*
 * Settles which lines a leaf block keeps. A leaf record holds a first index and a count into
 * out_.lines, so lines are dropped from either end by changing that range, not by moving them.
 * Leading reference definitions leave a paragraph this way, and so does the last line when it
 * becomes a table's header.
 */
#include <algorithm>

#include "block_state.h"

namespace qolm {

void BlockParser::count_math(SourceLine line) { math_.add_line(text_.substr(line.begin, line.end - line.begin)); }

void BlockParser::add_text_line(Cursor ns) {
  add_line({ns.pos, trim_trailing_blanks(text_, ns.pos, line_end_), line_end_, 0});
}

void BlockParser::trim_leaf() {
  BlockRecord& record = leaf_record();
  // A setext heading is skipped because process_content took its definitions before setting the
  // flag.
  if (leaf_ == Leaf::Paragraph && !record.setext) {
    remove_definitions(record);
  } else if (leaf_ == Leaf::IndentedCode) {
    // Trailing blank lines are not part of an indented block.
    while (record.line_count() > 0) {
      const SourceLine& last = out_.lines[record.first_line() + record.line_count() - 1];
      const std::string_view bytes = text_.substr(last.begin, last.end - last.begin);
      if (!std::all_of(bytes.begin(), bytes.end(), is_space_or_tab)) break;
      record.set_lines(record.first_line(), record.line_count() - 1);
    }
  }
}

// Takes the reference definitions from the start of a paragraph; false when nothing is left.
bool BlockParser::remove_definitions(BlockRecord& record) {
  const uint32_t consumed = consume_definitions(record.first_line(), record.line_count());
  record.set_lines(record.first_line() + consumed, record.line_count() - consumed);
  // The record is only flagged: containers refer to records by index, which erasing would shift.
  record.removed = record.line_count() == 0;
  return !record.removed;
}

uint32_t BlockParser::consume_definitions(uint32_t first, uint32_t count) {
  // Without a leading "[" there can be no definition, which saves joining the lines.
  if (count == 0 || text_[out_.lines[first].begin] != '[') return 0;
  joined_.assign(text_, out_.lines, first, count);
  const std::string_view joined = joined_.text();
  size_t pos = 0;
  while (auto parsed = parse_reference_definition(joined, pos)) {
    references_.add(parsed->definition);
    pos = parsed->end;
  }
  return pos == joined.size() ? count : joined_.lines_before(pos);
}

void BlockParser::start_table(uint32_t columns) {
  BlockRecord& paragraph = leaf_record();
  const uint32_t header_index = paragraph.first_line() + paragraph.line_count() - 1;
  if (paragraph.line_count() > 1) {
    paragraph.set_lines(paragraph.first_line(), paragraph.line_count() - 1);
    end_leaf();
  } else {
    // The only line becomes the header, so no paragraph is left to end.
    leaf_ = Leaf::None;
    paragraph.removed = true;
  }
  BlockRecord table = BlockRecord::leaf(BlockType::Table);
  table.set_table_columns(columns);
  table.set_lines(header_index, 1);
  leaf_record_ = add_record(table);
  leaf_ = Leaf::Table;
}

}  // namespace qolm
