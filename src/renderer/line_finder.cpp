#include "renderer/line_finder.h"

#include <string.h>

#include <optional>

#include "strings/unicode_space.h"

namespace quelto {
namespace {

std::size_t find_byte(std::string_view text, char byte, std::size_t from) {
  if (from >= text.size()) return std::string_view::npos;
  const void* found = memchr(text.data() + from, byte, text.size() - from);
  return found == nullptr ? std::string_view::npos : static_cast<const char*>(found) - text.data();
}

// The ASCII white space that may stand before a line's first character (a line feed ends a line).
bool is_ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// Whether only white space stands between the line start `from` (or a later line's start) and
// `at`; the start of `at`'s line when it does.
std::optional<std::size_t> blank_line_start_before(std::string_view text, std::size_t from, std::size_t at) {
  // Mostly ASCII: walk back over blanks to the line feed or to the first other byte.
  std::size_t i = at;
  while (i > from && is_ascii_blank(text[i - 1])) --i;
  if (i == from || text[i - 1] == '\n') return i;
  if (static_cast<unsigned char>(text[i - 1]) < 0x80) return std::nullopt;
  // Non-ASCII white space, or text: decide on the whole line start.
  const void* feed = memrchr(text.data() + from, '\n', at - from);
  const std::size_t line_start = feed == nullptr ? from : static_cast<const char*>(feed) - text.data() + 1;
  if (!trim_start_unicode(text.substr(line_start, at - line_start)).empty()) return std::nullopt;
  return line_start;
}

}  // namespace

TextLine line_at(std::string_view text, std::size_t start) {
  const std::size_t found = find_byte(text, '\n', start);
  const std::size_t feed = found == std::string_view::npos ? text.size() : found;
  std::size_t end = feed;
  if (found != std::string_view::npos) {
    while (end > start && text[end - 1] == '\r') --end;
  }
  return {text.substr(start, end - start), start, feed};
}

std::size_t find_line_beginning_with(std::string_view text, std::size_t from, std::string_view prefix) {
  // Found by the prefix's last byte: "^" of "[^" is far rarer in prose than "[".
  const std::size_t last = prefix.size() - 1;
  for (std::size_t at = find_byte(text, prefix[last], from + last); at != std::string_view::npos;
       at = find_byte(text, prefix[last], at + 1)) {
    const std::size_t start = at - last;
    if ((start == from || text[start - 1] == '\n') && text.substr(start).starts_with(prefix)) return start;
  }
  return std::string_view::npos;
}

std::size_t find_line_led_by(std::string_view text, std::size_t from, char mark) {
  for (std::size_t at = find_byte(text, mark, from); at != std::string_view::npos; at = find_byte(text, mark, from)) {
    if (const std::optional<std::size_t> line_start = blank_line_start_before(text, from, at)) return *line_start;
    // A later mark on this line is not its first character either: go on from the next line.
    const std::size_t feed = find_byte(text, '\n', at);
    if (feed == std::string_view::npos) break;
    from = feed + 1;
  }
  return std::string_view::npos;
}

std::size_t LineSearch::next(std::size_t from) {
  // The kept answer is the first at or after where it was searched from: it holds for every later
  // position up to itself, and "none" holds for every later position.
  const bool kept = searched_from_ != std::string_view::npos && searched_from_ <= from &&
                    (found_ == std::string_view::npos || found_ >= from);
  if (!kept) {
    searched_from_ = from;
    found_ = find_(text_, from);
  }
  return found_;
}

}  // namespace quelto
