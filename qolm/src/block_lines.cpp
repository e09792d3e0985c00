/*
 * Tests a line's bytes against the block grammar and reports matches as offsets into the text,
 * without copying. The helpers move a position over a run and stop at the line end; the
 * recognisers chain them, usually as mark, gap and a check that nothing else follows. Several read
 * text[pos] before comparing it with the end, so a caller must rule out a blank line first. No
 * state is kept, so a failed test leaves the line free for the next one.
 */
#include "block_lines.h"

#include "char_class.h"

namespace qolm {

namespace {

// Returns `pos` itself when the first byte differs, so the result minus `pos` is the run's length,
// 0 included.
uint32_t run_end(std::string_view text, uint32_t pos, uint32_t end, char c) {
  while (pos < end && text[pos] == c) ++pos;
  return pos;
}

uint32_t skip_spaces_tabs(std::string_view text, uint32_t pos, uint32_t end) {
  while (pos < end && is_space_or_tab(text[pos])) ++pos;
  return pos;
}

bool only_spaces_tabs_after(std::string_view text, uint32_t pos, uint32_t end) {
  return skip_spaces_tabs(text, pos, end) == end;
}

bool is_name_char(char c) { return is_ascii_alnum(c) || c == '-'; }

}  // namespace

uint32_t trim_trailing_blanks(std::string_view text, uint32_t pos, uint32_t end) {
  while (end > pos && is_blank_byte(text[end - 1])) --end;
  return end;
}

bool is_thematic_break(std::string_view text, uint32_t pos, uint32_t end) {
  // The first byte fixes the mark: "- - -" counts three, while "-_-" fails at the "_".
  const char c = text[pos];
  if (c != '-' && c != '_' && c != '*') return false;
  int count = 0;
  for (; pos < end; ++pos) {
    if (text[pos] == c) {
      ++count;
    } else if (!is_space_or_tab(text[pos])) {
      return false;
    }
  }
  return count >= 3;
}

bool is_yaml_dash_line(std::string_view text, uint32_t pos, uint32_t end) {
  const uint32_t dashes = run_end(text, pos, end, '-');
  if (dashes - pos < 3) return false;
  // Tabs are refused here, though is_thematic_break accepts them.
  return run_end(text, dashes, end, ' ') == end;
}

int setext_underline_level(std::string_view text, uint32_t pos, uint32_t end) {
  const char c = text[pos];
  if (c != '=' && c != '-') return 0;
  // One mark is enough, but the run must be unbroken: "=" passes and "= =" does not.
  if (!only_spaces_tabs_after(text, run_end(text, pos, end, c), end)) return 0;
  return c == '=' ? 1 : 2;
}

std::optional<AtxHeading> parse_atx_heading(std::string_view text, uint32_t pos, uint32_t end, bool lenient) {
  const uint32_t hashes = run_end(text, pos, end, '#');
  const int level = static_cast<int>(hashes - pos);
  if (level < 1 || level > 6) return std::nullopt;
  // "#tag" is a heading only when lenient; a bare "#" at the line end is one either way.
  if (hashes < end && !is_space_or_tab(text[hashes]) && !lenient) return std::nullopt;
  const uint32_t begin = skip_spaces_tabs(text, hashes, end);
  uint32_t content_end = trim_trailing_blanks(text, begin, end);
  // A closing run of "#" counts only after a blank (or when it is all there is).
  uint32_t closing = content_end;
  while (closing > begin && text[closing - 1] == '#') --closing;
  // In "# a ##" the run follows a space, so the content shrinks to "a". In "# a##" it follows "a"
  // and stays text. "## ##" leaves an empty heading.
  if (closing < content_end && (closing == begin || is_space_or_tab(text[closing - 1]))) {
    content_end = trim_trailing_blanks(text, begin, closing);
  }
  return AtxHeading{level, begin, content_end};
}

std::optional<FenceOpening> parse_fence_opening(std::string_view text, uint32_t pos, uint32_t end) {
  const char c = text[pos];
  if (c != '`' && c != '~') return std::nullopt;
  const uint32_t run = run_end(text, pos, end, c);
  if (run - pos < 3) return std::nullopt;
  const uint32_t info_begin = skip_spaces_tabs(text, run, end);
  const uint32_t info_end = trim_trailing_blanks(text, info_begin, end);
  // A backtick in the info string rules out a backtick fence, so "``` a ```" on one line is left
  // as text. Tilde fences have no such limit.
  if (c == '`' && text.substr(info_begin, info_end - info_begin).find('`') != std::string_view::npos)
    return std::nullopt;
  return FenceOpening{c, run - pos, Span{info_begin, info_end, info_end > info_begin}};
}

bool is_fence_closing(std::string_view text, uint32_t pos, uint32_t end, char fence, uint32_t length) {
  const uint32_t run = run_end(text, pos, end, fence);
  // The closing run may be longer than the opening one but not shorter, and only spaces may follow
  // it.
  return run - pos >= length && run_end(text, run, end, ' ') == end;
}

std::optional<ListMarker> parse_list_marker(std::string_view text, uint32_t pos, uint32_t end) {
  ListMarker marker{};
  const char c = text[pos];
  uint32_t after;
  if (c == '-' || c == '+' || c == '*') {
    marker.mark = c;
    after = pos + 1;
  } else {
    uint32_t digits = pos;
    uint32_t number = 0;
    // Nine digits reach at most 999999999, which fits 32 bits. A tenth digit then stands where "."
    // or ")" is needed, and the marker is refused.
    while (digits < end && is_ascii_digit(text[digits]) && digits - pos < 9) {
      number = number * 10 + static_cast<uint32_t>(text[digits] - '0');
      ++digits;
    }
    if (digits == pos || digits >= end || (text[digits] != '.' && text[digits] != ')')) return std::nullopt;
    marker.mark = text[digits];
    marker.ordered = true;
    marker.number = number;
    after = digits + 1;
  }
  // "-a" and "1.5" are no markers, but a marker ending the line is accepted and gives an empty
  // item.
  if (after < end && !is_space_or_tab(text[after])) return std::nullopt;
  marker.marker_end = after;
  return marker;
}

std::optional<ComponentOpening> parse_component_opener(std::string_view text, uint32_t pos, uint32_t end) {
  const uint32_t colons = run_end(text, pos, end, ':');
  if (colons - pos < 2) return std::nullopt;
  ComponentOpening opening{};
  opening.fence = colons - pos;
  uint32_t p = skip_spaces_tabs(text, colons, end);
  if (p >= end || !is_ascii_letter(text[p])) return std::nullopt;
  const uint32_t name_begin = p;
  while (p < end && is_name_char(text[p])) ++p;
  opening.name = Span{name_begin, p, true};
  // The attributes may touch the name, as in "::note{a}"; any other byte directly after it refuses
  // the whole line.
  if (p < end && !is_space_or_tab(text[p]) && text[p] != '{') return std::nullopt;
  p = skip_spaces_tabs(text, p, end);
  const uint32_t title_begin = p;
  while (p < end && text[p] != '{') ++p;
  const uint32_t title_end = trim_trailing_blanks(text, title_begin, p);
  if (title_end > title_begin) opening.title = Span{title_begin, title_end, true};
  if (p < end) {
    // Cutting the text at `end` keeps the search on this line, while starting at 0 keeps offsets
    // absolute. The first "}" closes the attributes, so "{a}}" fails on the byte left over.
    const size_t close = text.substr(0, end).find('}', p + 1);
    if (close == std::string_view::npos) return std::nullopt;
    opening.attrs = Span{p + 1, static_cast<uint32_t>(close), true};
    if (!only_spaces_tabs_after(text, static_cast<uint32_t>(close) + 1, end)) return std::nullopt;
  }
  return opening;
}

uint32_t component_closing_fence(std::string_view text, uint32_t pos, uint32_t end) {
  const uint32_t colons = run_end(text, pos, end, ':');
  if (colons - pos < 2 || !only_spaces_tabs_after(text, colons, end)) return 0;
  return colons - pos;
}

std::optional<Span> parse_slot_line(std::string_view text, uint32_t pos, uint32_t end) {
  // The letter must touch the "#", so "# Title" is left for the heading test.
  if (text[pos] != '#' || pos + 1 >= end || !is_ascii_letter(text[pos + 1])) return std::nullopt;
  uint32_t p = pos + 1;
  while (p < end && is_name_char(text[p])) ++p;
  if (!only_spaces_tabs_after(text, p, end)) return std::nullopt;
  return Span{pos + 1, p, true};
}

std::optional<Span> parse_alert_marker(std::string_view text, uint32_t pos, uint32_t end) {
  // The shortest marker, "[!X]", has four bytes, so this check also covers the fixed offsets read
  // after it.
  if (end - pos < 4 || text[pos] != '[' || text[pos + 1] != '!') return std::nullopt;
  uint32_t p = pos + 2;
  while (p < end && (is_ascii_alnum(text[p]) || text[p] == '-' || text[p] == '_')) ++p;
  if (p == pos + 2 || p >= end || text[p] != ']') return std::nullopt;
  if (!only_spaces_tabs_after(text, p + 1, end)) return std::nullopt;
  return Span{pos + 2, p, true};
}

uint32_t table_delimiter_columns(std::string_view text, uint32_t pos, uint32_t end) {
  uint32_t p = pos;
  bool has_pipe = false;
  if (text[p] == '|') {
    has_pipe = true;
    p = skip_spaces_tabs(text, p + 1, end);
  }
  uint32_t columns = 0;
  // Each pass takes one cell. "|:--|--:|" skips the first pipe, counts ":--" and "--:", and ends
  // after the last pipe with 2.
  while (p < end) {
    if (text[p] == ':') ++p;
    const uint32_t dashes = run_end(text, p, end, '-');
    // A cell needs at least one dash, so "| |" or "|:|" is no delimiter row.
    if (dashes == p) return 0;
    p = dashes;
    if (p < end && text[p] == ':') ++p;
    p = skip_spaces_tabs(text, p, end);
    ++columns;
    if (p >= end) break;
    if (text[p] != '|') return 0;
    has_pipe = true;
    p = skip_spaces_tabs(text, p + 1, end);
  }
  // Without a pipe "---" is not a table row; one column needs "|---" or "---|".
  if (!has_pipe) return 0;
  // The separate value lets leaf_line log the case and keep the line as paragraph text.
  return columns > kMaxTableColumns ? kTooManyColumns : columns;
}

}  // namespace qolm
