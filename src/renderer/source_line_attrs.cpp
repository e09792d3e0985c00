#include "renderer/html_rewrites.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

constexpr std::string_view kMarkerOpen = "<!--__QUELTO_SL:";
constexpr std::string_view kMarkerClose = "__-->";

bool is_tag_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

struct MarkedTag {
  std::string_view line;
  std::string_view tag;
  std::size_t end;  // offset after the tag name
};

// Matches a marker at `at` followed by optional white space and a start tag.
std::optional<MarkedTag> match_marker(std::string_view html, std::size_t at) {
  std::size_t i = at + kMarkerOpen.size();
  const std::size_t digits_start = i;
  while (i < html.size() && html[i] >= '0' && html[i] <= '9') ++i;
  if (i == digits_start || html.substr(i, kMarkerClose.size()) != kMarkerClose) return std::nullopt;
  const std::string_view line = html.substr(digits_start, i - digits_start);
  i += kMarkerClose.size();
  while (const std::size_t n = leading_space_length(html.substr(i))) i += n;
  if (i >= html.size() || html[i] != '<') return std::nullopt;
  const std::size_t name_start = ++i;
  while (i < html.size() && is_tag_name_char(html[i])) ++i;
  if (i == name_start) return std::nullopt;
  return MarkedTag{line, html.substr(name_start, i - name_start), i};
}

// "<tag data-md-line="N"" for a marker that stands before a start tag.
std::optional<std::size_t> replace_marker(std::string_view html, std::size_t at, std::string& out) {
  const std::optional<MarkedTag> match = match_marker(html, at);
  if (!match) return std::nullopt;  // stays as a comment
  out.append("<").append(match->tag).append(" data-md-line=\"").append(match->line).append("\"");
  return match->end;
}

}  // namespace

HtmlRewrite source_line_attr_rewrite() { return {kMarkerOpen, replace_marker}; }

std::string apply_source_line_attrs(std::string_view html) {
  const HtmlRewrite rewrite = source_line_attr_rewrite();
  return rewrite_html(std::string(html), {&rewrite, 1});
}

}  // namespace quelto
