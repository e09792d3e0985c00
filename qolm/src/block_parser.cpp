#include "block_parser.h"

#include <algorithm>
#include <cassert>

#include "block_state.h"
#include "html_syntax.h"

namespace qolm {

namespace {

// Finds line ends. The next "\r" and the next "\n" are each kept and searched for again only once
// the lines have passed them, so a text that lacks one of them (CR-only or LF-only line ends) is
// searched for it once, not from every line start: the whole walk stays linear.
class LineEnds {
 public:
  explicit LineEnds(std::string_view text)
      : text_(text), next_cr_(find<'\r'>(0)), next_lf_(find<'\n'>(0)) {}

  // The first "\n" or "\r" at or after `from`, or the text's size.
  uint32_t next(uint32_t from) {
    if (next_cr_ < from) next_cr_ = find<'\r'>(from);
    if (next_lf_ < from) next_lf_ = find<'\n'>(from);
    return std::min(next_lf_, next_cr_);
  }

 private:
  // Lines are mostly short: the byte is looked for sixteen bytes at a time inline, which costs less
  // than a call of memchr.
  template <char c>
  uint32_t find(uint32_t from) const {
    return static_cast<uint32_t>(scan_bytes<c>(text_.data(), from, text_.size(), [](size_t) { return true; }));
  }

  std::string_view text_;
  uint32_t next_cr_;
  uint32_t next_lf_;
};

}  // namespace

BlockRecords BlockParser::run() {
  uint32_t pos = 0;
  const auto size = static_cast<uint32_t>(text_.size());
  LineEnds line_ends(text_);
  while (pos < size) {
    const uint32_t end = line_ends.next(pos);
    process_line(pos, end);
    if (end == size) break;
    // The line end: "\r\n", "\r" or "\n".
    pos = text_[end] == '\r' && end + 1 < size && text_[end + 1] == '\n' ? end + 2 : end + 1;
  }
  end_leaf();
  close_containers(0);
  return std::move(out_);
}

void BlockParser::process_line(uint32_t line_begin, uint32_t line_end) {
  line_end_ = line_end;
  // Outside every container the line is taken as it is.
  const Walk walk = containers_.empty() ? Walk{{line_begin, 0}, first_nonspace({line_begin, 0}), 0, false}
                                        : walk_containers(line_begin);
  const Cursor cur = walk.cursor;
  const uint32_t matched = walk.matched;
  const bool all_matched = matched == containers_.size();
  const Cursor ns = walk.content;
  const uint32_t indent = ns.col - cur.col;
  const bool blank = ns.pos == line_end_;

  if (leaf_ == Leaf::Yaml) {
    if (!blank && indent < 4 && is_yaml_dash_line(text_, ns.pos, line_end_)) {
      end_leaf();
      // The component whose properties the block holds is still open: no line reaches the
      // container walk while the block is.
      assert(yaml_component_ < static_cast<int>(containers_.size()) &&
             (yaml_component_ < 0 || containers_[yaml_component_].kind == ContainerKind::Component));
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
      if (html_kind_ <= 5 && html_block_line_ends(html_kind_, {text_.data() + ns.pos, line_end_ - ns.pos})) end_leaf();
      return;
    }
    end_leaf();
  }

  if (!blank && !components_.empty() && component_line(matched, ns)) return;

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
      loosen_within = list_of(containers_[shared - 1]);
    if (matched < blank_depth_ && containers_[matched].kind == ContainerKind::Item)
      loosen_sibling = list_of(containers_[matched]);
  }
  blank_in_item_ = false;
  line_sibling_ = false;
  line_opened_item_ = false;

  if (goes_to_leaf(indent < 4 || !indent_limits(), text_[ns.pos])) {
    leaf_line(cur, ns, matched, false);
  } else {
    process_content(cur, ns, matched, walk.in_component);
  }

  if (line_sibling_ && loosen_sibling) {
    out_.records[*loosen_sibling].loose = true;
  } else if (!line_sibling_ && !line_opened_item_ && loosen_within) {
    out_.records[*loosen_within].loose = true;
  }
}

// Closing lines of components and slot lines; true when the line was one.
bool BlockParser::component_line(uint32_t matched, Cursor ns) {
  if (!flag(ParseFlag::Components)) return false;
  if (const uint32_t colons = component_closing_fence(text_, ns.pos, line_end_)) {
    // Every open component can be closed, also one inside a container this line does not continue
    // ("- ::note" closed by "::" at the margin). The search is paid for by the containers it
    // closes; a line that closes none is known at once.
    if (components_.empty() || components_.back().least_fence > colons) return false;
    size_t component = components_.size();
    for (auto k = static_cast<uint32_t>(containers_.size()); k-- > 0;) {
      if (containers_[k].kind == ContainerKind::Component && components_[--component].fence <= colons) {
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
  // Properties are a component's first child: after a slot, a dash line is Markdown again.
  containers_[innermost_component(matched)].properties_state |= kPropertiesDecided;
  end_leaf();
  close_containers(innermost == ContainerKind::Slot ? matched - 1 : matched);
  Container slot{ContainerKind::Slot};
  slot.record = open_record(BlockType::Slot);
  out_.records[slot.record].set_contents_indent(ns.col);
  out_.texts_of(out_.records[slot.record]).name = *name;
  push(slot);
  return true;
}

void BlockParser::process_content(Cursor cur, Cursor ns, uint32_t matched, bool in_component) {
  bool opened_container = false;
  // A new container mark moves `cur`: the rest of the line is looked at again from there.
  for (;; ns = first_nonspace(cur)) {
    const bool all_matched = matched == containers_.size();
    const uint32_t indent = ns.col - cur.col;
    const bool shallow = indent < 4 || !indent_limits();
    if (ns.pos == line_end_) {
      // The rest after a new container mark is blank.
      return;
    }
    const char c = text_[ns.pos];
    if (!goes_to_leaf(shallow, c)) {
      if (opened_container && flag(ParseFlag::Alerts) && shallow && containers_.back().kind == ContainerKind::Quote &&
          out_.records[containers_.back().record].type() == BlockType::Quote) {
        if (auto type = parse_alert_marker(text_, ns.pos, line_end_)) {
          BlockRecord& quote = out_.records[containers_.back().record];
          quote.retype(BlockType::Alert);
          out_.texts_of(quote).name = *type;
          return;
        }
      }
      if (leaf_ == Leaf::Paragraph && all_matched && shallow && (c == '=' || c == '-')) {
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
          record.retype(BlockType::Heading);
          record.set_heading_level(static_cast<uint32_t>(level));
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
      if (const int k = opened_container || components_.empty() ? -1 : innermost_component(matched);
          k >= 0 && containers_[k].properties_state == 0) {
        containers_[k].properties_state = kPropertiesDecided;
        if (shallow && is_yaml_dash_line(text_, ns.pos, line_end_) && yaml_closes_after()) {
          close_containers(matched);
          containers_[k].properties_state |= kPropertiesOpen;
          open_yaml(k);
          return;
        }
      }
      if (shallow && (c == '-' || c == '_' || c == '*') && thematic_break_at(ns.pos)) {
        close_containers(matched);
        start_leaf(Leaf::None, BlockType::ThematicBreak);
        add_text_line(ns);
        end_leaf();
        return;
      }
      if (!opened_container && !all_matched && shallow && may_start_list_item(c) &&
          containers_[matched].kind == ContainerKind::Item) {
        const Container& item = containers_[matched];
        auto marker = parse_list_marker(text_, ns.pos, line_end_);
        if (marker && marker->mark == item.mark && marker->ordered == item.ordered) {
          const uint32_t list_record = list_of(item);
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
          component.record = open_record(BlockType::Component);
          out_.records[component.record].set_contents_indent(indent);
          BlockTexts& texts = out_.texts_of(out_.records[component.record]);
          texts.name = opening->name;
          texts.attrs = opening->attrs;
          texts.title = opening->title;
          const uint32_t fence = opening->fence;
          components_.push_back({fence, components_.empty() ? fence : std::min(components_.back().least_fence, fence)});
          push(component);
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
      if (shallow && may_start_list_item(c)) {
        if (auto marker = parse_list_marker(text_, ns.pos, line_end_)) {
          const bool empty = first_nonspace({marker->marker_end, ns.col + (marker->marker_end - ns.pos)}).pos == line_end_;
          const bool interrupts = leaf_ == Leaf::Paragraph && all_matched;
          if (!interrupts || (!empty && (!marker->ordered || marker->number == 1))) {
            close_containers(matched);
            cur = open_item(cur, ns, *marker, std::nullopt);
            line_opened_item_ = true;
            matched = static_cast<uint32_t>(containers_.size());
            opened_container = true;
            continue;
          }
        }
      }
    }
    leaf_line(cur, ns, matched, opened_container);
    return;
  }
}

// The leaf-block steps, once the line's containers are known.
void BlockParser::leaf_line(Cursor cur, Cursor ns, uint32_t matched, bool opened_container) {
  const bool all_matched = matched == containers_.size();
  const uint32_t indent = ns.col - cur.col;
  const bool shallow = indent < 4 || !indent_limits();
  const char c = text_[ns.pos];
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
      leaf_record().set_heading_level(static_cast<uint32_t>(heading->level));
      add_line({heading->content_begin, heading->content_end, heading->content_end, 0});
      end_leaf();
      return;
    }
  }
  if (shallow && (c == '`' || c == '~')) {
    if (auto fence = parse_fence_opening(text_, ns.pos, line_end_)) {
      close_containers(matched);
      start_leaf(Leaf::FencedCode, BlockType::CodeBlock);
      leaf_record().set_fence(fence->fence);
      out_.texts_of(leaf_record()).info = fence->info;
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
      if (html_block_line_ends(kind, {text_.data() + ns.pos, line_end_ - ns.pos})) end_leaf();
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
}

// Nested list marks on one line ("- - - - a") ask again from every mark; a rest that failed for a
// foreign byte fails from any later mark of the same character before that byte.
bool BlockParser::thematic_break_at(uint32_t pos) {
  const char c = text_[pos];
  if (c == no_break_.mark && line_end_ == no_break_.line_end && pos < no_break_.foreign) return false;
  if (is_thematic_break(text_, pos, line_end_)) return true;
  uint32_t foreign = pos;
  while (foreign < line_end_ && (text_[foreign] == c || is_space_or_tab(text_[foreign]))) ++foreign;
  if (foreign < line_end_) no_break_ = {c, line_end_, foreign};
  return false;
}

// The index of the innermost matched component, or -1.
int BlockParser::innermost_component(uint32_t matched) const {
  for (uint32_t k = matched; k-- > 0;) {
    if (containers_[k].kind == ContainerKind::Component) return static_cast<int>(k);
  }
  return -1;
}

BlockRecords analyze_blocks(std::string_view text, const Emitter& emitter, ReferenceTable& references) {
  return BlockParser(text, emitter, references).run();
}

}  // namespace qolm
