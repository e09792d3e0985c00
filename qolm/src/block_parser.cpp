#include "block_parser.h"

#include <algorithm>
#include <optional>

#include "block_lines.h"
#include "char_class.h"
#include "html_syntax.h"
#include "line_join.h"

namespace qolm {

namespace {

enum class ContainerKind : uint8_t { Quote, Item, Component, Slot };

struct Container {
  ContainerKind kind;
  char mark = 0;
  bool ordered = false;
  uint32_t contents_indent = 0;
  uint32_t record = 0;       // its Open record
  uint32_t list_record = 0;  // items: the Open record of their list
  bool ended = false;        // items: an empty item met a blank line; only a sibling may follow
  // Components and slots without contents indentation continue every line unchanged; the walk
  // steps over a run of them at once. run_start: the first of the run this one belongs to;
  // run_end (kept on that first one): the last of the run.
  uint32_t run_start = 0;
  uint32_t run_end = 0;
  // The smallest component fence from the outermost container to this one.
  uint32_t min_fence = UINT32_MAX;

  bool passes_unchanged() const {
    return (kind == ContainerKind::Component || kind == ContainerKind::Slot) && contents_indent == 0;
  }
  uint32_t component_fence = 0;
  uint8_t properties_state = 0;  // components: bit 0 open, bit 1 decided
};

constexpr uint8_t kPropertiesOpen = 1;
constexpr uint8_t kPropertiesDecided = 2;

enum class Leaf : uint8_t { None, Paragraph, IndentedCode, FencedCode, Html, Yaml, Table };

// A position in a line: `col` may lie inside a tab that is partly consumed.
struct Cursor {
  uint32_t pos;
  uint32_t col;
};

struct Walk {
  Cursor cursor;
  uint32_t matched;
  bool in_component;
};

// Counts what keeps a "$$" or "\[" open in a paragraph, so that a dash line is no underline then.
struct MathBalance {
  uint32_t dollar_pairs = 0;
  int64_t brackets = 0;
  void add_line(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        if (line[i + 1] == '[') ++brackets;
        if (line[i + 1] == ']') --brackets;
        if (is_ascii_punct(line[i + 1])) ++i;
      } else if (line[i] == '$' && i + 1 < line.size() && line[i + 1] == '$') {
        ++dollar_pairs;
        ++i;
      }
    }
  }
  bool open() const { return dollar_pairs % 2 == 1 || brackets > 0; }
};

class BlockParser {
 public:
  BlockParser(std::string_view text, const Emitter& emitter, ReferenceTable& references)
      : text_(text), flags_(emitter.flags()), emitter_(emitter), references_(references) {
    if (!(flags_ & ParseFlag::FrontMatter)) front_matter_decided_ = true;
  }

  BlockRecords run() {
    uint32_t pos = 0;
    const auto size = static_cast<uint32_t>(text_.size());
    while (pos < size) {
      uint32_t end = pos;
      while (end < size && !is_line_end(text_[end])) ++end;
      process_line(pos, end);
      pos = end;
      if (pos < size && text_[pos] == '\r') ++pos;
      if (pos < size && text_[pos] == '\n' && pos == end) ++pos;
      if (pos < size && text_[pos] == '\n' && text_[pos - 1] == '\r') ++pos;
    }
    end_leaf();
    close_containers(0);
    return std::move(out_);
  }

 private:
  bool flag(uint32_t f) const { return (flags_ & f) != 0; }
  bool indent_limits() const { return !flag(ParseFlag::NoIndentedCode); }

  // --- columns ---

  Cursor first_nonspace(Cursor c) const {
    while (c.pos < line_end_ && is_space_or_tab(text_[c.pos])) {
      c.col = text_[c.pos] == '\t' ? (c.col / 4 + 1) * 4 : c.col + 1;
      ++c.pos;
    }
    return c;
  }

  Cursor advance_columns(Cursor c, uint32_t columns) const {
    while (columns > 0 && c.pos < line_end_ && is_space_or_tab(text_[c.pos])) {
      const uint32_t width = text_[c.pos] == '\t' ? (c.col / 4 + 1) * 4 - c.col : 1;
      if (width <= columns) {
        columns -= width;
        c.col += width;
        ++c.pos;
      } else {
        c.col += columns;
        columns = 0;
      }
    }
    return c;
  }

  // --- the container walk ---

  Walk walk_containers(uint32_t line_begin) const {
    Walk w{{line_begin, 0}, 0, false};
    for (; w.matched < containers_.size(); ++w.matched) {
      const Container& c = containers_[w.matched];
      const Cursor ns = first_nonspace(w.cursor);
      const uint32_t indent = ns.col - w.cursor.col;
      const bool blank = ns.pos == line_end_;
      if (c.passes_unchanged()) {
        w.in_component = true;
        w.matched = c.run_end;
        continue;
      }
      if (c.kind == ContainerKind::Component || c.kind == ContainerKind::Slot) {
        w.in_component = true;
        if (indent >= c.contents_indent) w.cursor = advance_columns(w.cursor, c.contents_indent);
        continue;
      }
      if (c.kind == ContainerKind::Quote) {
        if (blank || text_[ns.pos] != '>' || (indent >= 4 && indent_limits())) break;
        w.cursor = after_quote_mark(ns);
        continue;
      }
      if (blank) continue;
      if (c.ended || indent < c.contents_indent) break;
      w.cursor = advance_columns(w.cursor, c.contents_indent);
    }
    return w;
  }

  Cursor after_quote_mark(Cursor at_mark) const {
    Cursor c{at_mark.pos + 1, at_mark.col + 1};
    if (c.pos < line_end_ && is_space_or_tab(text_[c.pos])) c = advance_columns(c, 1);
    return c;
  }

  // --- records ---

  uint32_t add_record(BlockRecord record) {
    out_.records.push_back(record);
    return static_cast<uint32_t>(out_.records.size() - 1);
  }

  BlockRecord& leaf_record() { return out_.records[leaf_record_]; }

  void start_leaf(Leaf leaf, BlockType type) {
    end_leaf();
    BlockRecord record;
    record.type = type;
    record.first_line = static_cast<uint32_t>(out_.lines.size());
    leaf_record_ = add_record(record);
    leaf_ = leaf;
    math_ = MathBalance{};
  }

  void add_line(SourceLine line) {
    out_.lines.push_back(line);
    ++leaf_record().line_count;
    if (leaf_ == Leaf::Paragraph && flag(ParseFlag::Math)) math_.add_line(text_.substr(line.begin, line.end - line.begin));
  }

  // A line of a verbatim block: its indentation beyond `from` as spaces, then its text as it is.
  void add_verbatim_line(Cursor from) {
    const Cursor ns = first_nonspace(from);
    add_line({ns.pos, line_end_, line_end_, ns.col - from.col});
  }

  void add_text_line(Cursor ns) {
    add_line({ns.pos, trim_trailing_blanks(text_, ns.pos, line_end_), line_end_, 0});
  }

  void end_leaf() {
    if (leaf_ == Leaf::None) return;
    BlockRecord& record = leaf_record();
    if (leaf_ == Leaf::Paragraph && !record.setext) {
      remove_definitions(record);
    } else if (leaf_ == Leaf::IndentedCode) {
      // Trailing blank lines are not part of an indented block.
      while (record.line_count > 0) {
        const SourceLine& last = out_.lines[record.first_line + record.line_count - 1];
        if (last.begin != last.end) break;
        --record.line_count;
      }
    }
    leaf_ = Leaf::None;
  }

  // Takes the reference definitions from the start of a paragraph; false when nothing is left.
  bool remove_definitions(BlockRecord& record) {
    const uint32_t consumed = consume_definitions(record.first_line, record.line_count);
    record.first_line += consumed;
    record.line_count -= consumed;
    record.removed = record.line_count == 0;
    return !record.removed;
  }

  uint32_t consume_definitions(uint32_t first, uint32_t count) {
    if (count == 0 || text_[out_.lines[first].begin] != '[') return 0;
    joined_.assign(text_, out_.lines, first, count);
    const std::string_view joined = joined_.text();
    size_t pos = 0;
    while (auto parsed = parse_reference_definition(joined, pos)) {
      references_.add(std::move(parsed->definition));
      pos = parsed->end;
    }
    return pos == joined.size() ? count : joined_.lines_before(pos);
  }

  // --- containers ---

  // Whether anything but blank lines went into a container: every block inside is recorded after it.
  bool has_content(const Container& c) const { return out_.records.size() > c.record + 1; }

  void close_containers(uint32_t keep) {
    if (containers_.size() > keep) end_leaf();
    while (containers_.size() > keep) {
      const Container c = containers_.back();
      containers_.pop_back();
      if (c.passes_unchanged() && c.run_start < containers_.size())
        containers_[c.run_start].run_end = static_cast<uint32_t>(containers_.size() - 1);
      close_record(c.record);
      if (c.kind == ContainerKind::Item) close_record(c.list_record);
      if (c.kind == ContainerKind::Component) --open_components_;
    }
  }

  void close_record(uint32_t opener) {
    BlockRecord record;
    record.type = out_.records[opener].type;
    record.role = RecordRole::Close;
    record.opener = opener;
    add_record(record);
  }

  uint32_t open_record(BlockType type) {
    BlockRecord record;
    record.type = type;
    record.role = RecordRole::Open;
    return add_record(record);
  }

  void push(Container c) {
    end_leaf();
    const auto index = static_cast<uint32_t>(containers_.size());
    c.min_fence = index > 0 ? containers_.back().min_fence : UINT32_MAX;
    if (c.kind == ContainerKind::Component) c.min_fence = std::min(c.min_fence, c.component_fence);
    if (c.passes_unchanged()) {
      const bool continues_run = index > 0 && containers_.back().passes_unchanged();
      c.run_start = continues_run ? containers_.back().run_start : index;
      c.run_end = index;
      if (continues_run) containers_[c.run_start].run_end = index;
    }
    containers_.push_back(c);
  }

  // --- the line ---

  void process_line(uint32_t line_begin, uint32_t line_end) {
    line_end_ = line_end;
    const Walk walk = walk_containers(line_begin);
    const Cursor cur = walk.cursor;
    const uint32_t matched = walk.matched;
    const bool all_matched = matched == containers_.size();
    const Cursor ns = first_nonspace(cur);
    const uint32_t indent = ns.col - cur.col;
    const bool blank = ns.pos == line_end_;

    if (leaf_ == Leaf::Yaml) {
      if (!blank && indent < 4 && is_yaml_dash_line(text_, ns.pos, line_end_)) {
        end_leaf();
        if (yaml_component_ >= 0) containers_[yaml_component_].properties_state &= ~kPropertiesOpen;
        yaml_component_ = -1;
      } else {
        add_verbatim_line(cur);
      }
      return;
    }
    if (leaf_ == Leaf::FencedCode) {
      if (all_matched) {
        if (!blank && indent < 4 && is_fence_closing(text_, ns.pos, line_end_, fence_char_, fence_length_)) {
          end_leaf();
        } else {
          add_verbatim_line(advance_columns(cur, std::min(indent, fence_indent_)));
        }
        return;
      }
      end_leaf();
    }
    if (leaf_ == Leaf::Html) {
      if (all_matched && !(blank && html_kind_ >= 6)) {
        add_verbatim_line(cur);
        if (html_kind_ <= 5 && html_block_line_ends(html_kind_, text_.substr(ns.pos, line_end_ - ns.pos))) end_leaf();
        return;
      }
      end_leaf();
    }

    if (!blank && open_components_ > 0 && component_line(matched, ns)) return;

    if (blank) {
      if (leaf_ == Leaf::IndentedCode && all_matched) {
        add_verbatim_line(advance_columns(cur, 4));
        return;
      }
      end_leaf();
      close_containers(matched);
      // An item begins with at most one blank line. An item without content is innermost.
      if (!containers_.empty() && containers_.back().kind == ContainerKind::Item && !has_content(containers_.back()))
        containers_.back().ended = true;
      blank_depth_ = matched;
      blank_in_item_ = matched > 0 && containers_[matched - 1].kind == ContainerKind::Item;
      return;
    }

    // Which list a blank line before this one loosens, judged on the containers as they were.
    std::optional<uint32_t> loosen_within;
    std::optional<uint32_t> loosen_sibling;
    if (blank_in_item_) {
      const uint32_t shared = std::min(matched, blank_depth_);
      if (shared > 0 && containers_[shared - 1].kind == ContainerKind::Item)
        loosen_within = containers_[shared - 1].list_record;
      if (matched < blank_depth_ && containers_[matched].kind == ContainerKind::Item)
        loosen_sibling = containers_[matched].list_record;
    }
    blank_in_item_ = false;
    line_sibling_ = false;
    line_opened_item_ = false;

    process_content(cur, matched, walk.in_component);

    if (line_sibling_ && loosen_sibling) {
      out_.records[*loosen_sibling].loose = true;
    } else if (!line_sibling_ && !line_opened_item_ && loosen_within) {
      out_.records[*loosen_within].loose = true;
    }
  }

  // Closing lines of components and slot lines; true when the line was one.
  bool component_line(uint32_t matched, Cursor ns) {
    if (!flag(ParseFlag::Components)) return false;
    if (const uint32_t colons = component_closing_fence(text_, ns.pos, line_end_)) {
      // The search is paid for by the containers it closes; a line that closes none is known at once.
      if (matched == 0 || containers_[matched - 1].min_fence > colons) return false;
      for (uint32_t k = matched; k-- > 0;) {
        if (containers_[k].kind == ContainerKind::Component && containers_[k].component_fence <= colons) {
          close_containers(k);
          return true;
        }
      }
      return false;
    }
    if (leaf_ == Leaf::Paragraph || matched == 0) return false;
    const ContainerKind innermost = containers_[matched - 1].kind;
    if (innermost != ContainerKind::Component && innermost != ContainerKind::Slot) return false;
    const std::optional<Span> name = parse_slot_line(text_, ns.pos, line_end_);
    if (!name) return false;
    end_leaf();
    close_containers(innermost == ContainerKind::Slot ? matched - 1 : matched);
    Container slot{ContainerKind::Slot};
    slot.contents_indent = ns.col;
    slot.record = open_record(BlockType::Slot);
    out_.records[slot.record].name = *name;
    push(slot);
    return true;
  }

  void process_content(Cursor cur, uint32_t matched, bool in_component) {
    bool opened_container = false;
    while (true) {
      const bool all_matched = matched == containers_.size();
      const Cursor ns = first_nonspace(cur);
      const uint32_t indent = ns.col - cur.col;
      const bool shallow = indent < 4 || !indent_limits();
      if (ns.pos == line_end_) {
        // The rest after a new container mark is blank.
        return;
      }
      const char c = text_[ns.pos];

      if (opened_container && flag(ParseFlag::Alerts) && shallow && containers_.back().kind == ContainerKind::Quote &&
          out_.records[containers_.back().record].type == BlockType::Quote) {
        if (auto type = parse_alert_marker(text_, ns.pos, line_end_)) {
          BlockRecord& quote = out_.records[containers_.back().record];
          quote.type = BlockType::Alert;
          quote.name = *type;
          return;
        }
      }
      if (leaf_ == Leaf::Paragraph && all_matched && shallow) {
        if (const int level = setext_underline_level(text_, ns.pos, line_end_); level != 0 && !math_.open()) {
          BlockRecord& record = leaf_record();
          if (!remove_definitions(record)) {
            // Definitions took every line: the underline starts a paragraph of its own.
            leaf_ = Leaf::None;
            start_leaf(Leaf::Paragraph, BlockType::Paragraph);
            add_text_line(ns);
            return;
          }
          record.setext = true;
          record.type = BlockType::Heading;
          record.number = static_cast<uint32_t>(level);
          add_line({ns.pos, trim_trailing_blanks(text_, ns.pos, line_end_), line_end_, 0});
          end_leaf();
          return;
        }
      }
      if (!front_matter_decided_) {
        front_matter_decided_ = true;
        if (cur.pos == 0 && shallow && is_yaml_dash_line(text_, ns.pos, line_end_) && yaml_closes_after()) {
          open_yaml(-1);
          return;
        }
      }
      if (const int k = opened_container || open_components_ == 0 ? -1 : innermost_component(matched);
          k >= 0 && containers_[k].properties_state == 0) {
        containers_[k].properties_state = kPropertiesDecided;
        if (shallow && is_yaml_dash_line(text_, ns.pos, line_end_) && yaml_closes_after()) {
          close_containers(matched);
          containers_[k].properties_state |= kPropertiesOpen;
          open_yaml(k);
          return;
        }
      }
      if (shallow && thematic_break_at(ns.pos)) {
        close_containers(matched);
        start_leaf(Leaf::None, BlockType::ThematicBreak);
        add_text_line(ns);
        end_leaf();
        return;
      }
      if (!opened_container && !all_matched && shallow && containers_[matched].kind == ContainerKind::Item) {
        const Container& item = containers_[matched];
        auto marker = parse_list_marker(text_, ns.pos, line_end_);
        if (marker && marker->mark == item.mark && marker->ordered == item.ordered) {
          const uint32_t list_record = item.list_record;
          close_containers(matched + 1);
          const Container old = containers_.back();
          containers_.pop_back();
          close_record(old.record);
          cur = open_item(cur, ns, *marker, list_record);
          line_sibling_ = true;
          matched = static_cast<uint32_t>(containers_.size());
          opened_container = true;
          continue;
        }
      }
      if (!shallow && indent_limits() && leaf_ != Leaf::Paragraph && !in_component) {
        close_containers(matched);
        if (leaf_ != Leaf::IndentedCode) start_leaf(Leaf::IndentedCode, BlockType::CodeBlock);
        add_verbatim_line(advance_columns(cur, 4));
        return;
      }
      if (flag(ParseFlag::Components) && c == ':' && leaf_ != Leaf::Paragraph && (shallow || in_component)) {
        if (auto opening = parse_component_opener(text_, ns.pos, line_end_)) {
          close_containers(matched);
          Container component{ContainerKind::Component};
          component.contents_indent = indent;
          component.component_fence = opening->fence;
          component.record = open_record(BlockType::Component);
          BlockRecord& record = out_.records[component.record];
          record.name = opening->name;
          record.attrs = opening->attrs;
          record.title = opening->title;
          push(component);
          ++open_components_;
          return;
        }
      }
      if (shallow && c == '>') {
        close_containers(matched);
        Container quote{ContainerKind::Quote};
        quote.record = open_record(BlockType::Quote);
        push(quote);
        cur = after_quote_mark(ns);
        matched = static_cast<uint32_t>(containers_.size());
        opened_container = true;
        continue;
      }
      if (shallow) {
        if (auto marker = parse_list_marker(text_, ns.pos, line_end_)) {
          const bool empty = first_nonspace({marker->marker_end, ns.col + (marker->marker_end - ns.pos)}).pos == line_end_;
          const bool interrupts = leaf_ == Leaf::Paragraph && all_matched;
          if (!interrupts || (!empty && (!marker->ordered || marker->number == 1))) {
            close_containers(matched);
            const uint32_t list = open_record(marker->ordered ? BlockType::OrderedList : BlockType::BulletList);
            out_.records[list].mark = marker->mark;
            out_.records[list].number = marker->number;
            cur = open_item(cur, ns, *marker, list);
            line_opened_item_ = true;
            matched = static_cast<uint32_t>(containers_.size());
            opened_container = true;
            continue;
          }
        }
      }
      if (leaf_ == Leaf::Table) {
        if (all_matched || (c == '|' && !opened_container)) {
          add_text_line(ns);
          return;
        }
        end_leaf();
      }
      if (shallow && c == '#') {
        if (auto heading = parse_atx_heading(text_, ns.pos, line_end_, flag(ParseFlag::LenientHeadings))) {
          close_containers(matched);
          start_leaf(Leaf::None, BlockType::Heading);
          leaf_record().number = static_cast<uint32_t>(heading->level);
          add_line({heading->content_begin, heading->content_end, heading->content_end, 0});
          end_leaf();
          return;
        }
      }
      if (shallow && (c == '`' || c == '~')) {
        if (auto fence = parse_fence_opening(text_, ns.pos, line_end_)) {
          close_containers(matched);
          start_leaf(Leaf::FencedCode, BlockType::CodeBlock);
          leaf_record().fence = fence->fence;
          leaf_record().info = fence->info;
          fence_char_ = fence->fence;
          fence_length_ = fence->length;
          fence_indent_ = indent;
          return;
        }
      }
      if (shallow && c == '<' && !flag(ParseFlag::NoHtmlBlocks)) {
        const int kind = html_block_start(text_, ns.pos, line_end_);
        if (kind != 0 && !(kind == 7 && leaf_ == Leaf::Paragraph)) {
          close_containers(matched);
          start_leaf(Leaf::Html, BlockType::HtmlBlock);
          html_kind_ = kind;
          add_verbatim_line(cur);
          if (kind <= 5 && html_block_line_ends(kind, text_.substr(ns.pos, line_end_ - ns.pos))) end_leaf();
          return;
        }
      }
      if (flag(ParseFlag::Tables) && leaf_ == Leaf::Paragraph && all_matched && (c == '-' || c == ':' || c == '|')) {
        const uint32_t columns = table_delimiter_columns(text_, ns.pos, trim_trailing_blanks(text_, ns.pos, line_end_));
        if (columns == kTooManyColumns) {
          emitter_.log("Suppressing table (column_count >128)");
        } else if (columns != 0) {
          start_table(columns);
          add_text_line(ns);
          return;
        }
      }
      if (leaf_ == Leaf::Paragraph) {
        add_text_line(ns);  // a continuation line, lazy when not all containers went on
        return;
      }
      close_containers(matched);
      start_leaf(Leaf::Paragraph, BlockType::Paragraph);
      add_text_line(ns);
      return;
    }
  }

  // Contents indentation counts from `base`, where this line's walk through the containers stopped.
  Cursor open_item(Cursor base, Cursor ns, const ListMarker& marker, uint32_t list_record) {
    const uint32_t width = marker.marker_end - ns.pos;
    Cursor after{marker.marker_end, ns.col + width};
    const Cursor content = first_nonspace(after);
    const uint32_t spaces = content.col - after.col;
    Container item{ContainerKind::Item};
    item.mark = marker.mark;
    item.ordered = marker.ordered;
    item.list_record = list_record;
    item.record = open_record(BlockType::ListItem);
    const uint32_t mark_indent = ns.col - base.col;
    Cursor cur;
    if (content.pos == line_end_) {
      item.contents_indent = mark_indent + width + 1;
      cur = content;
    } else if (spaces >= 5) {
      item.contents_indent = mark_indent + width + 1;
      cur = advance_columns(after, 1);
    } else {
      item.contents_indent = mark_indent + width + spaces;
      cur = content;
    }
    push(item);
    if (flag(ParseFlag::TaskLists)) cur = take_checkbox(cur);
    return cur;
  }

  Cursor take_checkbox(Cursor cur) {
    const Cursor ns = first_nonspace(cur);
    const uint32_t p = ns.pos;
    if (ns.col - cur.col > 3 || line_end_ - p < 3 || text_[p] != '[' || text_[p + 2] != ']') return cur;
    const char mark = text_[p + 1];
    if (mark != 'x' && mark != 'X' && mark != ' ') return cur;
    if (p + 3 < line_end_ && !is_blank_byte(text_[p + 3])) return cur;
    BlockRecord& item = out_.records[containers_.back().record];
    item.has_checkbox = true;
    item.mark = mark;
    item.checkbox_offset = p + 1;
    return first_nonspace({p + 3, ns.col + 3});
  }

  // Nested list marks on one line ("- - - - a") ask again from every mark; a rest that failed for a
  // foreign byte fails from any later mark of the same character before that byte.
  bool thematic_break_at(uint32_t pos) {
    const char c = text_[pos];
    if (c != '-' && c != '_' && c != '*') return false;
    if (c == no_break_.mark && line_end_ == no_break_.line_end && pos < no_break_.foreign) return false;
    if (is_thematic_break(text_, pos, line_end_)) return true;
    uint32_t foreign = pos;
    while (foreign < line_end_ && (text_[foreign] == c || is_space_or_tab(text_[foreign]))) ++foreign;
    if (foreign < line_end_) no_break_ = {c, line_end_, foreign};
    return false;
  }

  // The index of the innermost matched component, or -1.
  int innermost_component(uint32_t matched) const {
    for (uint32_t k = matched; k-- > 0;) {
      if (containers_[k].kind == ContainerKind::Component) return static_cast<int>(k);
    }
    return -1;
  }

  void open_yaml(int component) {
    start_leaf(Leaf::Yaml, BlockType::YamlBlock);
    yaml_component_ = component;
  }

  // Whether a closing dash line follows the line now being read, so that an opening dash line
  // really opens a YAML block: an unclosed block stays ordinary Markdown.
  bool yaml_closes_after() {
    const auto size = static_cast<uint32_t>(text_.size());
    uint32_t pos = line_end_;
    while (pos < size) {
      if (text_[pos] == '\r') ++pos;
      if (pos < size && text_[pos] == '\n') ++pos;
      if (pos >= size) break;
      uint32_t end = pos;
      while (end < size && !is_line_end(text_[end])) ++end;
      if (dash_line_after_walk(pos, end)) return true;
      pos = end;
    }
    return false;
  }

  bool dash_line_after_walk(uint32_t begin, uint32_t end) {
    // Only lines holding "---" can close; the walk runs on those alone.
    if (text_.substr(begin, end - begin).find("---") == std::string_view::npos) return false;
    const uint32_t saved_end = line_end_;
    line_end_ = end;
    const Walk w = walk_containers(begin);
    const Cursor ns = first_nonspace(w.cursor);
    const bool closes = ns.pos < end && ns.col - w.cursor.col < 4 && is_yaml_dash_line(text_, ns.pos, end);
    line_end_ = saved_end;
    return closes;
  }

  void start_table(uint32_t columns) {
    BlockRecord& paragraph = leaf_record();
    const uint32_t header_index = paragraph.first_line + paragraph.line_count - 1;
    if (paragraph.line_count > 1) {
      --paragraph.line_count;
      end_leaf();
    } else {
      leaf_ = Leaf::None;
      paragraph.removed = true;
    }
    BlockRecord table;
    table.type = BlockType::Table;
    table.number = columns;
    table.first_line = header_index;
    table.line_count = 1;
    leaf_record_ = add_record(table);
    leaf_ = Leaf::Table;
  }

  std::string_view text_;
  uint32_t flags_;
  const Emitter& emitter_;
  ReferenceTable& references_;
  BlockRecords out_;
  std::vector<Container> containers_;
  JoinedLines joined_;

  uint32_t line_end_ = 0;
  Leaf leaf_ = Leaf::None;
  uint32_t leaf_record_ = 0;
  MathBalance math_;
  char fence_char_ = 0;
  uint32_t fence_length_ = 0;
  uint32_t fence_indent_ = 0;
  int html_kind_ = 0;
  int yaml_component_ = -1;
  bool front_matter_decided_ = false;
  uint32_t open_components_ = 0;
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

}  // namespace

BlockRecords analyze_blocks(std::string_view text, const Emitter& emitter, ReferenceTable& references) {
  return BlockParser(text, emitter, references).run();
}

}  // namespace qolm
