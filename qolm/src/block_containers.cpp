#include <algorithm>

#include "block_state.h"

namespace qolm {

void BlockParser::close_beyond(uint32_t keep) {
  end_leaf();
  while (containers_.size() > keep) {
    const Container c = containers_.back();
    containers_.pop_back();
    close_record(c.record);
    if (c.kind == ContainerKind::Item) close_record(c.list_record);
    if (c.kind == ContainerKind::Component) component_fences_.pop_back();
  }
}

void BlockParser::close_record(uint32_t opener) {
  out_.records[opener].end = static_cast<uint32_t>(out_.records.size());
}

uint32_t BlockParser::open_record(BlockType type) {
  BlockRecord record;
  record.set_type(type);
  record.container = true;
  record.end = 0;
  return add_record(record);
}

void BlockParser::push(Container c) {
  end_leaf();
  const auto index = static_cast<uint32_t>(containers_.size());
  c.item_indent_through = (index > 0 ? containers_.back().item_indent_through : 0) +
                          (c.kind == ContainerKind::Item ? c.contents_indent : 0);
  if (c.kind == ContainerKind::Component) {
    component_fences_.push_back(
        component_fences_.empty() ? c.component_fence : std::min(component_fences_.back(), c.component_fence));
  }
  // Components and slots take their contents indentation from lines indented that far and let
  // every other line pass (all lines when they have none); list items let blank lines pass.
  const bool component = c.kind == ContainerKind::Component || c.kind == ContainerKind::Slot;
  const uint32_t component_key = c.contents_indent == 0 ? FirstAtMost::kNever : c.contents_indent;
  line_stops_.set(index, component ? component_key : 0);
  blank_line_stops_.set(index, component ? component_key : c.kind == ContainerKind::Item ? FirstAtMost::kNever : 0);
  containers_.push_back(c);
}

// Contents indentation counts from `base`, where this line's walk through the containers stopped.
Cursor BlockParser::open_item(Cursor base, Cursor ns, const ListMarker& marker, uint32_t list_record) {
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

Cursor BlockParser::take_checkbox(Cursor cur) {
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

}  // namespace qolm
