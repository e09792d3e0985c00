// The block pass's working state: the container stack, the open leaf block and the line being
// read, with the steps that work on them. Private to the block pass (block_parser.h is its face).
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "block_lines.h"
#include "block_records.h"
#include "byte_mask.h"
#include "chunked_vector.h"
#include "first_at_most.h"
#include "char_class.h"
#include "emitter.h"
#include "line_join.h"
#include "references.h"

namespace qolm {

enum class ContainerKind : uint8_t { Quote, Item, Component, Slot };

// One entry per open container, so a deep nest keeps it small: what only components and slots
// need lives in their records and on a stack of its own, and an item's list is found through its
// record.
struct Container {
  ContainerKind kind;
  char mark = 0;
  bool ordered : 1 = false;
  bool ended : 1 = false;        // items: an empty item met a blank line; only a sibling may follow
  uint8_t properties_state = 0;  // components: bit 0 open, bit 1 decided
  uint32_t record = 0;           // its Open record
  // The contents indentation of the list items from the outermost container to this one: a blank
  // line steps over a run of items at once and gives up that much of its indentation. An item's
  // own is the step from the container before it.
  uint32_t item_indent_through = 0;
};

static_assert(sizeof(Container) == 12, "a deep nest holds one entry per container");

// An open component's fence, and the smallest fence from the outermost open component to it.
struct OpenComponent {
  uint32_t fence;
  uint32_t least_fence;
};

constexpr uint8_t kPropertiesOpen = 1;
constexpr uint8_t kPropertiesDecided = 2;

enum class Leaf : uint8_t { None, Paragraph, IndentedCode, FencedCode, Html, Yaml, Table };

// A position in a line: `col` may lie inside a tab that is partly consumed (`inside_tab`), whose
// rest then belongs to what follows.
struct Cursor {
  uint32_t pos;
  uint32_t col;
  bool inside_tab = false;
};

struct Walk {
  Cursor cursor;
  Cursor content;  // the first byte at or after `cursor` that is no space or tab
  uint32_t matched;
  bool in_component;  // worked out for lines with content only: blank lines never ask
};

// Counts what keeps a "$$" or "\[" open in a paragraph, so that a dash line is no underline then.
struct MathBalance {
  uint32_t dollar_pairs = 0;
  int64_t brackets = 0;
  void add_line(std::string_view line) {
    size_t taken_to = 0;  // an escaped byte or the second "$" of a pair is no mark of its own
    scan_bytes<'\\', '$'>(line.data(), 0, line.size(), [&](size_t i) {
      if (i < taken_to || i + 1 >= line.size()) return false;
      if (line[i] == '\\') {
        if (line[i + 1] == '[') ++brackets;
        if (line[i + 1] == ']') --brackets;
        if (is_ascii_punct(line[i + 1])) taken_to = i + 2;
      } else if (line[i + 1] == '$') {
        ++dollar_pairs;
        taken_to = i + 2;
      }
      return false;
    });
  }
  bool open() const { return dollar_pairs % 2 == 1 || brackets > 0; }
};

class BlockParser {
 public:
  BlockParser(std::string_view text, const Emitter& emitter, ReferenceTable& references)
      : text_(text), flags_(emitter.flags()), emitter_(emitter), references_(references) {
    if (!(flags_ & ParseFlag::FrontMatter)) front_matter_decided_ = true;
  }

  BlockRecords run();

 private:
  bool flag(uint32_t f) const { return (flags_ & f) != 0; }
  bool indent_limits() const { return !flag(ParseFlag::NoIndentedCode); }

  BlockRecord& leaf_record() {
    assert(leaf_record_ < out_.records.size() && !out_.records[leaf_record_].container);
    return out_.records[leaf_record_];
  }
  // Whether anything but blank lines went into a container: every block inside is recorded after it.
  bool has_content(const Container& c) const { return out_.records.size() > c.record + 1; }
  uint32_t list_of(const Container& item) const { return out_.records[item.record].list_of(item.record); }
  // The indentation the contents of containers_[k] take from a line.
  uint32_t contents_indent(size_t k) const {
    const Container& c = containers_[k];
    if (c.kind == ContainerKind::Quote) return 0;
    if (c.kind == ContainerKind::Item) return c.item_indent_through - (k > 0 ? containers_[k - 1].item_indent_through : 0);
    return out_.records[c.record].contents_indent();
  }
  // Where the container walk must stop, for lines with content and for blank lines: a container's
  // key is the indentation a line needs before the container takes anything from it (0: it is
  // always looked at), so that the walk steps over everything a line passes unchanged at once.
  // Components and slots take their contents indentation from lines indented that far and let
  // every other line pass (all lines when they have none); list items let blank lines pass.
  uint32_t line_stop_key(size_t k) const {
    const ContainerKind kind = containers_[k].kind;
    return kind == ContainerKind::Component || kind == ContainerKind::Slot ? component_key(k) : 0;
  }
  uint32_t blank_line_stop_key(size_t k) const {
    const ContainerKind kind = containers_[k].kind;
    if (kind == ContainerKind::Component || kind == ContainerKind::Slot) return component_key(k);
    return kind == ContainerKind::Item ? FirstAtMost::kNever : 0;
  }
  uint32_t component_key(size_t k) const {
    const uint32_t indent = out_.records[containers_[k].record].contents_indent();
    return indent == 0 ? FirstAtMost::kNever : indent;
  }

  // The line (block_parser.cpp)
  void process_line(uint32_t line_begin, uint32_t line_end);

  // Closing lines of components and slot lines; true when the line was one.
  bool component_line(uint32_t matched, Cursor ns);
  // `ns` is the first byte at or after `cur` that is no space or tab.
  void process_content(Cursor cur, Cursor ns, uint32_t matched, bool in_component);
  void leaf_line(Cursor cur, Cursor ns, uint32_t matched, bool opened_container);

  // Containers, breaks, underlines and YAML blocks are tried only where the first byte or the
  // state allows one: most lines begin with a byte that starts none and go to the leaf blocks.
  bool goes_to_leaf(bool shallow, char c) const {
    return shallow && front_matter_decided_ && components_.empty() && !may_precede_leaf(c);
  }

  // Nested list marks on one line ("- - - - a") ask again from every mark; a rest that failed for a
  // foreign byte fails from any later mark of the same character before that byte. The line starts
  // with "-", "_" or "*" at `pos`.
  bool thematic_break_at(uint32_t pos);

  // The index of the innermost matched component, or -1.
  int innermost_component(uint32_t matched) const;

  // Columns and the container walk (block_walk.cpp)
  Cursor first_nonspace(Cursor c) const {
    while (c.pos < line_end_ && is_space_or_tab(text_[c.pos])) {
      c.col = text_[c.pos] == '\t' ? (c.col / 4 + 1) * 4 : c.col + 1;
      ++c.pos;
      c.inside_tab = false;
    }
    return c;
  }
  Cursor advance_columns(Cursor c, uint32_t columns) const;
  Walk walk_containers(uint32_t line_begin) const;
  Cursor after_quote_mark(Cursor at_mark) const;

  // Containers and list items (block_containers.cpp)
  // Closes the containers beyond the first `keep`; most lines close none.
  void close_containers(uint32_t keep) {
    if (containers_.size() > keep) close_beyond(keep);
  }
  void close_beyond(uint32_t keep);
  void close_record(uint32_t opener);
  uint32_t open_record(BlockType type);
  // Components and slots keep `contents_indent` in their record, set before they are pushed; an
  // item's is given here.
  void push(Container c, uint32_t item_contents_indent = 0);
  // Whether `c` may be pushed (asserted): its record is the open record of its kind opened last.
  bool owns_open_record(const Container& c) const;

  // Contents indentation counts from `base`, where this line's walk through the containers stopped.
  // An item continues the list whose first item's record is `list_record`, or opens a list.
  Cursor open_item(Cursor base, Cursor ns, const ListMarker& marker, std::optional<uint32_t> list_record);
  Cursor take_checkbox(Cursor cur);

  // Leaf blocks, definitions and tables (block_leaves.cpp)
  uint32_t add_record(const BlockRecord& record) {
    out_.records.push_back(record);
    return static_cast<uint32_t>(out_.records.size() - 1);
  }
  // Inline with the small steps around them: a line of a document of short blocks takes each once.
  void start_leaf(Leaf leaf, BlockType type) {
    end_leaf();
    BlockRecord& record = out_.records.emplace_back(BlockRecord::leaf(type));
    record.set_lines(static_cast<uint32_t>(out_.lines.size()), 0);
    leaf_record_ = static_cast<uint32_t>(out_.records.size() - 1);
    leaf_ = leaf;
    math_ = MathBalance{};
  }
  void add_line(SourceLine line) {
    out_.lines.push_back(line);
    leaf_record().add_line();
    if (leaf_ == Leaf::Paragraph && flag(ParseFlag::Math)) count_math(line);
  }
  void count_math(SourceLine line);

  // A line of a verbatim block from `from` on: the rest of a tab the containers took part of as
  // spaces, then the line's bytes as they are (later spaces and tabs included).
  void add_verbatim_line(Cursor from) {
    if (from.inside_tab) {
      add_line({from.pos + 1, line_end_, line_end_, (from.col / 4 + 1) * 4 - from.col});
    } else {
      add_line({from.pos, line_end_, line_end_, 0});
    }
  }
  void add_text_line(Cursor ns);
  // Ends the open leaf block, if any. Only paragraphs and indented code are trimmed as they end.
  void end_leaf() {
    if (leaf_ == Leaf::Paragraph || leaf_ == Leaf::IndentedCode) trim_leaf();
    leaf_ = Leaf::None;
  }
  void trim_leaf();

  // Takes the reference definitions from the start of a paragraph; false when nothing is left.
  bool remove_definitions(BlockRecord& record);
  uint32_t consume_definitions(uint32_t first, uint32_t count);
  void start_table(uint32_t columns);

  // Front matter and properties blocks (block_yaml.cpp)
  void open_yaml(int component);

  // Whether a closing dash line follows the line now being read, so that an opening dash line
  // really opens a YAML block: an unclosed block stays ordinary Markdown.
  bool yaml_closes_after();
  bool dash_line_after_walk(uint32_t begin, uint32_t end);

  std::string_view text_;
  uint32_t flags_;
  const Emitter& emitter_;
  ReferenceTable& references_;
  BlockRecords out_;
  ChunkedVector<Container> containers_;
  FirstAtMost line_stops_;
  FirstAtMost blank_line_stops_;
  JoinedLines joined_;
  uint32_t line_end_ = 0;
  Leaf leaf_ = Leaf::None;
  uint32_t leaf_record_ = 0;  // an index: records move while the array's first chunk grows
  MathBalance math_;
  char fence_char_ = 0;
  uint32_t fence_length_ = 0;
  uint32_t fence_indent_ = 0;
  int html_kind_ = 0;
  int yaml_component_ = -1;
  bool front_matter_decided_ = false;
  std::vector<OpenComponent> components_;  // outermost first
  uint32_t blank_depth_ = 0;
  bool blank_in_item_ = false;
  bool line_sibling_ = false;
  bool line_opened_item_ = false;
  struct NoThematicBreak {
    char mark = 0;
    uint32_t line_end = 0;
    uint32_t foreign = 0;
  } no_break_;
};

}  // namespace qolm
