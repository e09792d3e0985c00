#include "block_state.h"

namespace qolm {

Cursor BlockParser::advance_columns(Cursor c, uint32_t columns) const {
  while (columns > 0 && c.pos < line_end_ && is_space_or_tab(text_[c.pos])) {
    const uint32_t width = text_[c.pos] == '\t' ? (c.col / 4 + 1) * 4 - c.col : 1;
    if (width <= columns) {
      columns -= width;
      c.col += width;
      ++c.pos;
      c.inside_tab = false;
    } else {
      c.col += columns;
      columns = 0;
      c.inside_tab = true;
    }
  }
  return c;
}

Walk BlockParser::walk_containers(uint32_t line_begin) const {
  Walk w{{line_begin, 0}, {line_begin, 0}, 0, false};
  // Tab stops are absolute columns, so taking indentation leaves the first non-blank byte and its
  // column where they are: it is found again only after a quote mark, not once per container.
  Cursor& ns = w.content;
  ns = first_nonspace(w.cursor);
  const size_t open = containers_.size();
  while (w.matched < open) {
    const uint32_t indent = ns.col - w.cursor.col;
    const bool blank = ns.pos == line_end_;
    // Everything the line passes unchanged is stepped over at once: components and slots that its
    // indentation does not reach and, on a blank line, list items.
    const auto stop = static_cast<uint32_t>(
        blank ? blank_line_stops_.find(w.matched, indent, open, [this](size_t k) { return blank_line_stop_key(k); })
              : line_stops_.find(w.matched, indent, open, [this](size_t k) { return line_stop_key(k); }));
    if (stop > w.matched) {
      if (blank) {
        // Each item takes its contents indentation, or what is left of the line's, so that a
        // verbatim block inside keeps only the blanks beyond the items.
        const uint32_t before = w.matched > 0 ? containers_[w.matched - 1].item_indent_through : 0;
        w.cursor = advance_columns(w.cursor, containers_[stop - 1].item_indent_through - before);
      } else {
        w.in_component = true;  // only components and slots let a line with content pass
      }
      w.matched = stop;
      continue;
    }
    const Container& c = containers_[w.matched];
    if (c.kind == ContainerKind::Component || c.kind == ContainerKind::Slot) {
      w.in_component = true;
      w.cursor = advance_columns(w.cursor, contents_indent(w.matched));  // the line is indented that far
    } else if (c.kind == ContainerKind::Quote) {
      if (blank || text_[ns.pos] != '>' || (indent >= 4 && indent_limits())) break;
      w.cursor = after_quote_mark(ns);
      ns = first_nonspace(w.cursor);
    } else {
      const uint32_t item_indent = contents_indent(w.matched);
      if (c.ended || indent < item_indent) break;
      w.cursor = advance_columns(w.cursor, item_indent);
    }
    ++w.matched;
  }
  return w;
}

Cursor BlockParser::after_quote_mark(Cursor at_mark) const {
  Cursor c{at_mark.pos + 1, at_mark.col + 1};
  if (c.pos < line_end_ && is_space_or_tab(text_[c.pos])) c = advance_columns(c, 1);
  return c;
}

}  // namespace qolm
