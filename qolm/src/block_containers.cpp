/*
 * Keeps the stack of open quotes, items, components and slots in step with their records in
 * out_.records. A container's opening record is added first, then push puts the container on the
 * stack. close_beyond unwinds from the inside out and gives each record its end. open_item runs
 * the opening steps for one list mark and returns the cursor from which the rest of the line is
 * parsed.
 */
#include <algorithm>
#include <cassert>

#include "block_state.h"

namespace qolm {

void BlockParser::close_beyond(uint32_t keep) {
  // The open leaf lies inside the innermost container, so it has to end before any container
  // record does.
  end_leaf();
  while (containers_.size() > keep) {
    const Container c = containers_.back();
    containers_.pop_back();
    close_record(c.record);
    if (c.kind == ContainerKind::Component) {
      assert(!components_.empty());
      // components_ has one entry for each open component, in the same order, so both stacks must
      // drop theirs together.
      components_.pop_back();
    }
  }
}

bool BlockParser::owns_open_record(const Container& c) const {
  if (c.record >= out_.records.size()) return false;
  const BlockRecord& record = out_.records[c.record];
  // An end of 0 can mean "still open" because a closed record's end is at least its own index plus
  // one.
  if (!record.container || record.end() != 0) return false;
  // Containers open one inside the other: the outer one's record comes first.
  if (!containers_.empty() && containers_.back().record >= c.record) return false;
  // Only items have a mark and an end of their own, only components a properties state.
  if (c.kind != ContainerKind::Item && (c.mark != 0 || c.ordered || c.ended)) return false;
  if (c.kind != ContainerKind::Component && c.properties_state != 0) return false;
  switch (c.kind) {
    case ContainerKind::Quote: return record.type() == BlockType::Quote;
    case ContainerKind::Item: return record.type() == BlockType::ListItem;
    case ContainerKind::Component: return record.type() == BlockType::Component;
    case ContainerKind::Slot: return record.type() == BlockType::Slot;
  }
  return false;
}

void BlockParser::close_record(uint32_t opener) {
  // The end is exclusive: a quote at record 4 holding records 5 and 6 gets end 7.
  out_.records[opener].set_end(static_cast<uint32_t>(out_.records.size()));
}

uint32_t BlockParser::open_record(BlockType type) {
  return add_record(BlockRecord::opening(type));
}

void BlockParser::push(Container c, uint32_t item_contents_indent) {
  end_leaf();
  assert(owns_open_record(c));
  // A component's fence went onto their stack of their own just before.
  assert(c.kind != ContainerKind::Component || !components_.empty());
  const auto index = static_cast<uint32_t>(containers_.size());
  // A running sum over the stack: an item adding 3 inside one whose sum is 2 stores 5.
  c.item_indent_through = (index > 0 ? containers_.back().item_indent_through : 0) + item_contents_indent;
  containers_.push_back(c);
  const auto size = containers_.size();
  line_stops_.update(index, size, [this](size_t k) { return line_stop_key(k); });
  blank_line_stops_.update(index, size, [this](size_t k) { return blank_line_stop_key(k); });
}

// Contents indentation counts from `base`, where this line's walk through the containers stopped.
Cursor BlockParser::open_item(Cursor base, Cursor ns, const ListMarker& marker, std::optional<uint32_t> list_record) {
  const uint32_t width = marker.marker_end - ns.pos;
  Cursor after{marker.marker_end, ns.col + width};
  const Cursor content = first_nonspace(after);
  const uint32_t spaces = content.col - after.col;
  Container item{ContainerKind::Item};
  item.mark = marker.mark;
  item.ordered = marker.ordered;
  item.record = open_record(BlockType::ListItem);
  BlockRecord& record = out_.records[item.record];
  if (list_record) {
    record.continue_list(*list_record);
  } else {
    record.open_list(marker.ordered, marker.mark, marker.number);
  }
  const uint32_t mark_indent = ns.col - base.col;
  Cursor cur;
  uint32_t contents_indent = 0;
  // With the mark at the base column, "- a" gives 0 + 1 + 1 = 2. An item with nothing after its
  // mark counts one column as if a space were there.
  if (content.pos == line_end_) {
    contents_indent = mark_indent + width + 1;
    cur = content;
  } else if (spaces >= 5) {
    // Five or more columns mean indented code inside the item. Only one belongs to the mark, so
    // "-" and six spaces leave five for the code.
    contents_indent = mark_indent + width + 1;
    cur = advance_columns(after, 1);
  } else {
    contents_indent = mark_indent + width + spaces;
    cur = content;
  }
  // The push must come before take_checkbox, which finds the item through containers_.back().
  push(item, contents_indent);
  if (flag(ParseFlag::TaskLists)) cur = take_checkbox(cur);
  return cur;
}

Cursor BlockParser::take_checkbox(Cursor cur) {
  const Cursor ns = first_nonspace(cur);
  const uint32_t p = ns.pos;
  if (ns.col - cur.col > 3 || line_end_ - p < 3 || text_[p] != '[' || text_[p + 2] != ']') return cur;
  const char mark = text_[p + 1];
  if (mark != 'x' && mark != 'X' && mark != ' ') return cur;
  // "[x]" at the line end or before a blank is a checkbox; "[x]y" stays text.
  if (p + 3 < line_end_ && !is_blank_byte(text_[p + 3])) return cur;
  BlockRecord& item = out_.records[containers_.back().record];
  item.set_checkbox(mark, p + 1);
  return first_nonspace({p + 3, ns.col + 3});
}

}  // namespace qolm
