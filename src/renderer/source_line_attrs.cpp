#include "renderer/html_rewrites.h"

#include <string.h>

#include <array>

#include "strings/unicode_space.h"

namespace quelto {
namespace {

constexpr std::string_view kMarkerOpen = "<!--__QUELTO_SL:";
constexpr std::string_view kMarkerClose = "__-->";

// The bytes of a tag name after the marker: ASCII letters and digits.
constexpr std::array<bool, 256> kTagNameChars = [] {
  std::array<bool, 256> set{};
  for (const char c : std::string_view("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
    set[static_cast<unsigned char>(c)] = true;
  }
  return set;
}();

bool is_tag_name_char(char c) { return kTagNameChars[static_cast<unsigned char>(c)]; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct MarkedTag {
  std::string_view line;
  std::string_view tag;
  std::size_t end;  // offset after the tag name
};

// Matches a marker at `at` followed by optional white space and a start tag.
std::optional<MarkedTag> match_marker(std::string_view html, std::size_t at) {
  const char* const end = html.data() + html.size();
  const char* const digits = html.data() + at + kMarkerOpen.size();
  const char* p = digits;
  while (p < end && is_digit(*p)) ++p;
  if (p == digits || static_cast<std::size_t>(end - p) < kMarkerClose.size() ||
      memcmp(p, kMarkerClose.data(), kMarkerClose.size()) != 0) {
    return std::nullopt;
  }
  const std::string_view line(digits, p - digits);
  p += kMarkerClose.size();
  while (p < end && *p != '<') {
    // The engine ends the marker's line with a line feed: only other white space needs decoding.
    const std::size_t space = *p == '\n' ? 1 : leading_space_length(std::string_view(p, end - p));
    if (space == 0) return std::nullopt;
    p += space;
  }
  if (p == end) return std::nullopt;
  const char* const name = ++p;
  while (p < end && is_tag_name_char(*p)) ++p;
  if (p == name) return std::nullopt;
  return MarkedTag{line, std::string_view(name, p - name), static_cast<std::size_t>(p - html.data())};
}

// "<tag data-md-line="N"" for a marker that stands before a start tag. A document has a marker for
// every block: the replacement is written in one piece, its short variable parts byte by byte.
std::optional<std::size_t> replace_marker(std::string_view html, std::size_t at, std::string& out) {
  const std::optional<MarkedTag> match = match_marker(html, at);
  if (!match) return std::nullopt;  // stays as a comment
  constexpr std::string_view kAttrOpen = " data-md-line=\"";
  const std::size_t old_size = out.size();
  out.resize(old_size + 1 + match->tag.size() + kAttrOpen.size() + match->line.size() + 1);
  char* write = out.data() + old_size;
  *write++ = '<';
  for (const char c : match->tag) *write++ = c;
  memcpy(write, kAttrOpen.data(), kAttrOpen.size());
  write += kAttrOpen.size();
  for (const char c : match->line) *write++ = c;
  *write = '"';
  return match->end;
}

}  // namespace

HtmlRewrite source_line_attr_rewrite() { return {kMarkerOpen, replace_marker}; }

std::string apply_source_line_attrs(std::string_view html) {
  const HtmlRewrite rewrite = source_line_attr_rewrite();
  return rewrite_html(std::string(html), {&rewrite, 1});
}

}  // namespace quelto
