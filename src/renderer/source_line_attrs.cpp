#include "renderer/html_rewrites.h"

#include <string.h>

#include <array>

#include "strings/ascii.h"
#include "strings/find_text.h"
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

struct MarkedTag {
  std::string_view line;
  std::string_view tag;
  std::size_t end;  // offset after the tag name
};

// Matches a marker at `at` followed by optional white space and a start tag. The scans of digits and
// of the tag name stop at the string's terminating null, which is neither.
std::optional<MarkedTag> match_marker(const std::string& html, std::size_t at) {
  const char* const end = html.data() + html.size();
  const char* const digits = html.data() + at + kMarkerOpen.size();
  const char* p = digits;
  while (is_ascii_digit(*p)) ++p;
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
  while (is_tag_name_char(*p)) ++p;
  if (p == name) return std::nullopt;
  return MarkedTag{line, std::string_view(name, p - name), static_cast<std::size_t>(p - html.data())};
}

constexpr std::string_view kAttrOpen = " data-md-line=\"";

// The size of "<tag data-md-line="N"", always smaller than the marker and white space it replaces.
std::size_t marked_tag_size(const MarkedTag& match) {
  return 1 + match.tag.size() + kAttrOpen.size() + match.line.size() + 1;
}

// Writes "<tag data-md-line="N"" at `to`, which may lie in the marker itself (but not after it): the
// tag goes first and must then end before the marker's digits, which are moved next.
void write_marked_tag(char* to, const MarkedTag& match) {
  const std::size_t digits_at = 1 + match.tag.size() + kAttrOpen.size();
  memmove(to + 1, match.tag.data(), match.tag.size());
  memmove(to + digits_at, match.line.data(), match.line.size());
  memcpy(to + 1 + match.tag.size(), kAttrOpen.data(), kAttrOpen.size());
  to[0] = '<';
  to[digits_at + match.line.size()] = '"';
}

}  // namespace

// A document has a marker for every block, so this pass is lean: each replacement is shorter than
// its marker and is written into the HTML's own buffer, behind the reading.
std::string apply_source_line_attrs(std::string html) {
  const TextFinder markers(kMarkerOpen, html);
  char* const data = html.data();
  std::string spare;        // for replacements that cannot be written in place
  std::size_t written = 0;  // the result so far fills [0, written)
  std::size_t copied = 0;   // [copied, end) still holds the input
  for (std::size_t at = markers.find(html); at != std::string::npos;) {
    const std::optional<MarkedTag> match = match_marker(html, at);
    if (!match) {  // stays as a comment
      at = markers.find(html, at + 1);
      continue;
    }
    memmove(data + written, data + copied, at - copied);
    written += at - copied;
    const std::size_t size = marked_tag_size(*match);
    // Written from `written`, which lies at or before the marker, the tag ends before the digits
    // when it is shorter than the marker's opening: other tags are put together aside.
    if (1 + match->tag.size() <= kMarkerOpen.size()) {
      write_marked_tag(data + written, *match);
    } else {
      spare.resize(size);
      write_marked_tag(spare.data(), *match);
      memcpy(data + written, spare.data(), size);
    }
    written += size;
    copied = match->end;
    at = markers.find(html, copied);
  }
  memmove(data + written, data + copied, html.size() - copied);
  html.resize(written + html.size() - copied);
  return html;
}

}  // namespace quelto
