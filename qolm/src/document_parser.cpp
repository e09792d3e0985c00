#include "document_parser.h"

#include "block_parser.h"
#include "chunked_vector.h"
#include "code_info.h"
#include "inline_parser.h"
#include "layout_checks.h"
#include "line_join.h"
#include "references.h"
#include "table_layout.h"
#include "text_attribute.h"

namespace qolm {

namespace {

// The details of lists and items are built again from their records when they open and when they
// close, so that an open container costs the reporter only its record's index (an item's list
// none) and a deep nest of lists stays small; the larger, rarer details of components, slots and
// alerts live on stacks.
struct ListDetails {
  BulletListDetail bullet;
  OrderedListDetail ordered;
  ListItemDetail item;
};

class BlockReporter {
 public:
  BlockReporter(std::string_view text, const BlockRecords& blocks, ReferenceTable& references, Emitter& emitter)
      : text_(text), blocks_(blocks), emitter_(emitter), inlines_(emitter, references) {}

  void report() {
    emitter_.enter_block(BlockType::Document, nullptr);
    for (size_t i = 0; i < blocks_.records.size(); ++i) {
      close_ending_at(i);
      if (emitter_.aborted()) return;
      const BlockRecord& record = blocks_.records[i];
      if (record.removed) continue;
      if (record.container) {
        open(record, static_cast<uint32_t>(i));
      } else {
        leaf(record);
      }
    }
    close_ending_at(blocks_.records.size());
    if (emitter_.aborted()) return;
    emitter_.leave_block(BlockType::Document, nullptr);
  }

 private:
  TextAttribute attribute(Span span) {
    return span.present ? attributes_.build(text_.substr(span.begin, span.size())) : AttributeStore::empty();
  }

  void open(const BlockRecord& record, uint32_t index) {
    open_.push_back(index);
    if (record.opens_list) emitter_.enter_block(record.list_type(), list_detail(record));
    switch (record.type()) {
      case BlockType::Component: {
        const BlockTexts texts = blocks_.texts_of(record);
        component_details_.push_back(ComponentDetail{attribute(texts.name),
                                   texts.attrs.present ? text_.data() + texts.attrs.begin : nullptr,
                                   texts.attrs.size(),
                                   texts.title.present ? text_.data() + texts.title.begin : nullptr,
                                   texts.title.size()});
        break;
      }
      case BlockType::Slot:
      case BlockType::Alert:
        names_.push_back(attribute(blocks_.texts_of(record).name));
        break;
      default:
        break;
    }
    emitter_.enter_block(record.type(), detail_of(record));
  }

  // Valid until the next call: the emitter reads a detail only while it reports the block.
  // `opener` is the record of the item that opened the list.
  const void* list_detail(const BlockRecord& opener) {
    if (opener.ordered) {
      list_details_.ordered = OrderedListDetail{opener.list_start(), opener.loose ? 0 : 1, opener.mark};
      return &list_details_.ordered;
    }
    list_details_.bullet = BulletListDetail{opener.loose ? 0 : 1, opener.mark};
    return &list_details_.bullet;
  }

  const void* detail_of(const BlockRecord& record) {
    switch (record.type()) {
      case BlockType::ListItem:
        list_details_.item = ListItemDetail{record.has_checkbox ? 1 : 0, record.has_checkbox ? record.checkbox() : '\0',
                                            record.checkbox_offset()};
        return &list_details_.item;
      case BlockType::Component: return &component_details_.back();
      case BlockType::Slot:
      case BlockType::Alert: return &names_.back();
      default: return nullptr;
    }
  }

  const BlockRecord& innermost() const { return blocks_.records[open_.back()]; }

  // Containers close innermost first; those closing together end at the same record.
  void close_ending_at(size_t index) {
    while (!open_.empty() && innermost().end() == index && !emitter_.aborted()) close();
  }

  void close() {
    const uint32_t index = open_.back();
    const BlockRecord& record = blocks_.records[index];
    emitter_.leave_block(record.type(), detail_of(record));
    const BlockType type = record.type();
    if (type == BlockType::Component) component_details_.pop_back();
    if (type == BlockType::Slot || type == BlockType::Alert) names_.pop_back();
    open_.pop_back();
    if (type == BlockType::ListItem && !sibling_follows(record.end())) {
      const BlockRecord& opener = blocks_.records[record.list_of(index)];
      emitter_.leave_block(opener.list_type(), list_detail(opener));
    }
    if (open_.empty()) attributes_.clear();
  }

  // Whether the item just closed at `end` has a sibling: an item that continues a list opens right
  // where the one before it closed, and that is the outermost item closing there (the containers
  // outside its list go on).
  bool sibling_follows(uint32_t end) const {
    if (end >= blocks_.records.size()) return false;
    const BlockRecord& next = blocks_.records[end];
    if (next.type() != BlockType::ListItem || next.opens_list) return false;
    return open_.empty() || innermost().end() != end;
  }

  // A paragraph right inside an item of a tight list is not reported as a block.
  bool in_tight_item() const {
    if (open_.empty() || innermost().type() != BlockType::ListItem) return false;
    return !blocks_.records[innermost().list_of(open_.back())].loose;
  }

  void leaf(const BlockRecord& record) {
    switch (record.type()) {
      case BlockType::Paragraph: {
        const bool hidden = in_tight_item();
        if (!hidden) emitter_.enter_block(BlockType::Paragraph, nullptr);
        inline_content(record.first_line(), record.line_count());
        if (!hidden) emitter_.leave_block(BlockType::Paragraph, nullptr);
        break;
      }
      case BlockType::Heading: {
        const HeadingDetail detail{record.heading_level()};
        emitter_.enter_block(BlockType::Heading, &detail);
        inline_content(record.first_line(), record.line_count() - (record.setext ? 1 : 0));
        emitter_.leave_block(BlockType::Heading, &detail);
        break;
      }
      case BlockType::CodeBlock: code_block(record); break;
      case BlockType::HtmlBlock: verbatim_block(record, nullptr, TextType::RawHtml); break;
      case BlockType::YamlBlock: verbatim_block(record, nullptr, TextType::PlainText); break;
      case BlockType::Table: table(record); break;
      default:
        emitter_.enter_block(record.type(), nullptr);
        emitter_.leave_block(record.type(), nullptr);
        break;
    }
  }

  void inline_content(uint32_t first, uint32_t count) {
    if (count == 0) return;
    joined_.assign(text_, blocks_.lines, first, count);
    inlines_.report(joined_);
  }

  // Lines that follow each other in the text, each ended by "\n" and without indentation of their
  // own to report, go out as one piece of text with their line ends: a verbatim line costs no
  // text call of its own.
  void verbatim_block(const BlockRecord& record, const void* detail, TextType kind) {
    emitter_.enter_block(record.type(), detail);
    const uint32_t last = record.first_line() + record.line_count();
    for (uint32_t i = record.first_line(); i < last;) {
      const SourceLine& first = blocks_.lines[i];
      if (first.indent > 0) emitter_.indentation(kind, first.indent);
      uint32_t end = first.end;
      bool line_feed = ends_with_line_feed(end);
      for (++i; line_feed && i < last; ++i) {
        const SourceLine& next = blocks_.lines[i];
        if (next.indent != 0 || next.begin != end + 1) break;
        end = next.end;
        line_feed = ends_with_line_feed(end);
      }
      emitter_.verbatim(kind, {text_.data() + first.begin, end + (line_feed ? 1 : 0) - first.begin});
      if (!line_feed) emitter_.text(kind, "\n");
    }
    emitter_.leave_block(record.type(), detail);
  }

  // Whether a line ending at `end` is ended by a single "\n" (not "\r\n", not the end of the text).
  bool ends_with_line_feed(uint32_t end) const { return end < text_.size() && text_[end] == '\n'; }

  void code_block(const BlockRecord& record) {
    AttributeStore& store = code_attributes_;
    store.clear();
    CodeBlockDetail detail{AttributeStore::empty(), AttributeStore::empty(), record.fence(), AttributeStore::empty(),
                           nullptr, 0, nullptr, 0};
    CodeInfo info;
    if (const Span info_string = blocks_.texts_of(record).info; info_string.present) {
      const std::string_view raw = text_.substr(info_string.begin, info_string.size());
      info = split_code_info(raw);
      detail.info_string = store.build(raw);
      detail.language = store.build(info.language);
      detail.file_name = store.build(info.file_name);
      if (!info.meta.empty()) {
        detail.meta = info.meta.c_str();
        detail.meta_length = static_cast<uint32_t>(info.meta.size());
      }
      if (!info.marked_lines.empty()) {
        detail.marked_lines = info.marked_lines.data();
        detail.marked_line_count = static_cast<uint32_t>(info.marked_lines.size());
      }
    }
    verbatim_block(record, &detail, TextType::CodeText);
  }

  void table(const BlockRecord& record) {
    const uint32_t columns = record.table_columns();
    const SourceLine& delimiter = blocks_.lines[record.first_line() + 1];
    const ColumnLayout layout = read_delimiter_row(text_.substr(delimiter.begin, delimiter.end - delimiter.begin), columns);
    const TableDetail detail{columns, 1, record.line_count() - 2, layout.dashes.data()};
    emitter_.enter_block(BlockType::Table, &detail);
    emitter_.enter_block(BlockType::TableHead, nullptr);
    table_row(blocks_.lines[record.first_line()], BlockType::HeaderCell, layout);
    emitter_.leave_block(BlockType::TableHead, nullptr);
    if (record.line_count() > 2) {
      emitter_.enter_block(BlockType::TableBody, nullptr);
      for (uint32_t i = 2; i < record.line_count(); ++i) table_row(blocks_.lines[record.first_line() + i], BlockType::DataCell, layout);
      emitter_.leave_block(BlockType::TableBody, nullptr);
    }
    emitter_.leave_block(BlockType::Table, &detail);
  }

  void table_row(const SourceLine& line, BlockType cell_type, const ColumnLayout& layout) {
    const std::string_view row = text_.substr(line.begin, line.end - line.begin);
    split_table_row(row, (emitter_.flags() & ParseFlag::WikiLinks) != 0, cells_);
    const std::vector<Span>& cells = cells_;
    emitter_.enter_block(BlockType::TableRow, nullptr);
    for (size_t column = 0; column < layout.alignments.size(); ++column) {
      const CellDetail detail{layout.alignments[column]};
      emitter_.enter_block(cell_type, &detail);
      if (column < cells.size() && cells[column].size() > 0) {
        joined_.assign_range(text_, line.begin + cells[column].begin, line.begin + cells[column].end);
        inlines_.report(joined_);
      }
      emitter_.leave_block(cell_type, &detail);
    }
    emitter_.leave_block(BlockType::TableRow, nullptr);
  }

  std::string_view text_;
  const BlockRecords& blocks_;
  Emitter& emitter_;
  InlineParser inlines_;
  AttributeStore attributes_;
  AttributeStore code_attributes_;  // of the code block being reported
  ChunkedVector<uint32_t> open_;  // the record indices of the open containers, innermost last
  // Of the open components, and of the open slots and alerts, innermost last. Their entries keep
  // their addresses while they are open, and a text without any costs nothing for them.
  ChunkedVector<ComponentDetail, Addresses::Kept> component_details_;
  ChunkedVector<TextAttribute, Addresses::Kept> names_;
  ListDetails list_details_;
  JoinedLines joined_;
  std::vector<Span> cells_;  // of the row being reported
};

}  // namespace

int parse_document(std::string_view text, Emitter& emitter) {
  emitter.set_document(text);
  ReferenceTable references(text.size());
  const BlockRecords blocks = analyze_blocks(text, emitter, references);
  check_block_records(text, blocks);
  BlockReporter(text, blocks, references, emitter).report();
  return emitter.result();
}

}  // namespace qolm
