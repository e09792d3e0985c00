// Raw HTML recognition: the seven HTML block kinds with their end conditions, and inline HTML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "char_class.h"

namespace qolm {

// Finds a fixed pattern forward in one text and remembers the last answer, so that repeated
// searches from increasing positions (unclosed comments, quotes) stay linear overall.
class ForwardFinder {
 public:
  explicit ForwardFinder(std::string_view pattern) : pattern_(pattern) {}
  // First occurrence at or after `from`, or npos.
  size_t find(std::string_view text, size_t from);

 private:
  std::string_view pattern_;
  size_t searched_from_ = std::string_view::npos;
  size_t found_ = std::string_view::npos;
};

struct HtmlFinders {
  ForwardFinder double_quote{"\""};
  ForwardFinder single_quote{"'"};
  ForwardFinder comment_end{"-->"};
  ForwardFinder instruction_end{"?>"};
  ForwardFinder declaration_end{">"};
  ForwardFinder cdata_end{"]]>"};
};

// End (one past ">") of the HTML construct starting with "<" at `pos`, or 0 when there is none:
// open tag, closing tag, comment, processing instruction, declaration or CDATA section.
size_t scan_inline_html(std::string_view text, size_t pos, HtmlFinders& finders);

// The kind (1, 6 or 7) of an HTML block whose line, "<" and at least one more byte, begins with a
// tag, or 0.
int html_tag_block_kind(std::string_view line);

// The HTML block kind (1 to 7) started by the line text[pos, end), or 0. Inline, with the end
// condition below: a document may have an HTML comment before every block.
inline int html_block_start(std::string_view text, uint32_t pos, uint32_t end) {
  const std::string_view line(text.data() + pos, end - pos);
  if (line.size() < 2 || line[0] != '<') return 0;
  // The second byte tells the kinds apart: "!" and "?" start no tag, so no tag name is read.
  if (line[1] == '!') {
    if (line.starts_with("<!--")) return 2;
    if (line.size() > 2 && is_ascii_letter(line[2])) return 4;
    return line.starts_with("<![CDATA[") ? 5 : 0;
  }
  if (line[1] == '?') return 3;
  return html_tag_block_kind(line);
}

// Whether `text` ends with "</" and one of the tags of kind 1 ("pre", "script", "style",
// "textarea"), in any case.
bool ends_with_verbatim_closing_tag(std::string_view text);

// Whether the bytes before a ">" complete the end condition of a block of `kind`; never for kinds
// 6 and 7, which end at a blank line.
inline bool completes_html_end_condition(int kind, std::string_view before) {
  switch (kind) {
    case 1: return ends_with_verbatim_closing_tag(before);
    case 2: return before.size() >= 2 && before[before.size() - 2] == '-' && before.back() == '-';
    case 3: return before.ends_with('?');
    case 4: return true;
    case 5: return before.size() >= 2 && before[before.size() - 2] == ']' && before.back() == ']';
    default: return false;
  }
}

// Every end condition closes with ">", which is rare in a line and mostly its last byte: the last
// byte is looked at first, inline, then each ">" of the line is found with memchr and the bytes
// before it compared, instead of searching for the whole condition at every byte.
bool html_end_condition_in(int kind, std::string_view line);

// Whether a line of a block of `kind` holds its end condition (never for kinds 6 and 7).
inline bool html_block_line_ends(int kind, std::string_view line) {
  if (line.ends_with('>') && completes_html_end_condition(kind, {line.data(), line.size() - 1})) return true;
  return html_end_condition_in(kind, line);
}

}  // namespace qolm
