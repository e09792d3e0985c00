#include "block_state.h"

namespace qolm {

Cursor BlockParser::first_nonspace(Cursor c) const {
  while (c.pos < line_end_ && is_space_or_tab(text_[c.pos])) {
    c.col = text_[c.pos] == '\t' ? (c.col / 4 + 1) * 4 : c.col + 1;
    ++c.pos;
  }
  return c;
}

Cursor BlockParser::advance_columns(Cursor c, uint32_t columns) const {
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

Walk BlockParser::walk_containers(uint32_t line_begin) const {
  Walk w{{line_begin, 0}, 0, false};
  for (; w.matched < containers_.size(); ++w.matched) {
    const Container& c = containers_[w.matched];
    const Cursor ns = first_nonspace(w.cursor);
    const uint32_t indent = ns.col - w.cursor.col;
    const bool blank = ns.pos == line_end_;
    // A blank line passes list items as well, so that a blank line in a deep list costs nothing.
    const RunKind lines = blank ? RunKind::BlankLine : RunKind::AnyLine;
    if (c.passes(lines)) {
      if (lines == RunKind::AnyLine) w.in_component = true;
      w.matched = c.run(lines).end;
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

Cursor BlockParser::after_quote_mark(Cursor at_mark) const {
  Cursor c{at_mark.pos + 1, at_mark.col + 1};
  if (c.pos < line_end_ && is_space_or_tab(text_[c.pos])) c = advance_columns(c, 1);
  return c;
}

}  // namespace qolm
