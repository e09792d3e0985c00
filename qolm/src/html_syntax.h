// Raw HTML recognition: the seven HTML block kinds with their end conditions, and inline HTML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The HTML block kind (1 to 7) started by the line text[pos, end), or 0.
int html_block_start(std::string_view text, uint32_t pos, uint32_t end);
// Whether a line of a block of `kind` (1 to 5) holds its end condition.
bool html_block_line_ends(int kind, std::string_view line);

}  // namespace qolm
