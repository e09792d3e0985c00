/*
 * Cuts an info string at its first blanks: what precedes them is the language, and in the rest the
 * first closed bracket pair gives the file name and the first closed brace pair the marked lines.
 * What lies outside both pairs becomes the meta text. Language and file name are views into the
 * caller's string, which must outlive them; meta is a copy.
 */
#include "code_info.h"

#include "char_class.h"

namespace qolm {

namespace {

constexpr uint32_t kMaxLineNumber = 100000;
constexpr uint32_t kMaxRangeSpan = 10000;
constexpr size_t kMaxMarkedLines = 100000;

// First unescaped `c` at or after `from`, or npos.
size_t find_unescaped(std::string_view s, char c, size_t from) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\\') {
      // Skips the escaped byte, so a search for ']' in "a\]b]" returns 4, not 2.
      ++i;
    } else if (s[i] == c) {
      return i;
    }
  }
  return std::string_view::npos;
}

struct Bounds {
  size_t open = std::string_view::npos;
  size_t close = std::string_view::npos;
  bool found() const { return close != std::string_view::npos; }
};

Bounds find_bounds(std::string_view s, char open, char close) {
  Bounds b;
  b.open = find_unescaped(s, open, 0);
  if (b.open != std::string_view::npos) b.close = find_unescaped(s, close, b.open + 1);
  return b;
}

std::string_view trim_spaces_tabs(std::string_view s) {
  while (!s.empty() && is_space_or_tab(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space_or_tab(s.back())) s.remove_suffix(1);
  return s;
}

// Reads a decimal number at `pos`; false when there is no digit or it exceeds the limit.
bool read_number(std::string_view s, size_t& pos, uint32_t& value) {
  const size_t begin = pos;
  uint64_t n = 0;
  while (pos < s.size() && is_ascii_digit(s[pos])) {
    n = n * 10 + static_cast<uint64_t>(s[pos] - '0');
    // Checked at each digit, so n stays far from overflow however many digits follow.
    if (n > kMaxLineNumber) return false;
    ++pos;
  }
  value = static_cast<uint32_t>(n);
  return pos > begin;
}

}  // namespace

std::vector<uint32_t> parse_highlight_lines(std::string_view s) {
  std::vector<uint32_t> lines;
  size_t pos = 0;
  while (pos < s.size()) {
    if (s[pos] == ' ' || s[pos] == ',') {
      ++pos;
      continue;
    }
    uint32_t first;
    // Stopping here also ends the loop, since without a digit pos would not advance.
    if (!read_number(s, pos, first)) break;
    uint32_t last = first;
    if (pos < s.size() && s[pos] == '-') {
      ++pos;
      // Lines are added only once the item is complete, so "2,4-" yields just 2.
      if (pos >= s.size() || !is_ascii_digit(s[pos]) || !read_number(s, pos, last)) break;
      // The order test comes first because the unsigned difference would wrap.
      if (last < first || last - first > kMaxRangeSpan) break;
    }
    // An item that would pass the limit is dropped whole, not cut short.
    if (lines.size() + (last - first + 1) > kMaxMarkedLines) break;
    for (uint32_t n = first; n <= last; ++n) lines.push_back(n);
  }
  return lines;
}

CodeInfo split_code_info(std::string_view info) {
  CodeInfo out;
  size_t language_end = 0;
  while (language_end < info.size() && !is_blank_byte(info[language_end])) ++language_end;
  out.language = info.substr(0, language_end);
  size_t rest_begin = language_end;
  while (rest_begin < info.size() && is_blank_byte(info[rest_begin])) ++rest_begin;
  const std::string_view rest = info.substr(rest_begin);

  const Bounds file = find_bounds(rest, '[', ']');
  if (file.found()) out.file_name = rest.substr(file.open + 1, file.close - file.open - 1);
  const Bounds marks = find_bounds(rest, '{', '}');
  if (marks.found()) out.marked_lines = parse_highlight_lines(rest.substr(marks.open + 1, marks.close - marks.open - 1));

  std::string meta;
  for (size_t i = 0; i < rest.size(); ++i) {
    // Both delimiters belong to the cut range; an unclosed '[' or '{' cuts nothing and stays in
    // meta.
    const bool in_file = file.found() && i >= file.open && i <= file.close;
    const bool in_marks = marks.found() && i >= marks.open && i <= marks.close;
    if (!in_file && !in_marks) meta += rest[i];
  }
  out.meta = std::string(trim_spaces_tabs(meta));
  return out;
}

}  // namespace qolm
