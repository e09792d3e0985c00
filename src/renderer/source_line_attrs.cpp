#include "renderer/html_rewrites.h"

#include <string.h>

#include <algorithm>
#include <array>

#include "strings/ascii.h"
#include "strings/find_text.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

constexpr std::string_view kMarkerOpen = "<!--__QUELTO_SL:";
constexpr std::string_view kMarkerClose = "__-->";
constexpr std::ptrdiff_t kLongestCharacter = 4;  // bytes of UTF-8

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

enum class MarkerMatch {
  kTag,      // followed by a start tag
  kNone,     // stays a comment
  kPending,  // the bytes that follow decide
};

// Matches a marker at `at` followed by optional white space and a start tag. The scans of digits and
// of the tag name stop at the string's terminating null, which is neither. With `more_follows` the
// HTML is not complete yet: a match that runs into its end, or that fails on a character that may
// be cut there, waits for the bytes that follow.
MarkerMatch match_marker(const std::string& html, std::size_t at, bool more_follows, MarkedTag& found) {
  const char* const end = html.data() + html.size();
  const char* const digits = html.data() + at + kMarkerOpen.size();
  const char* p = digits;
  while (is_ascii_digit(*p)) ++p;
  const auto left = static_cast<std::size_t>(end - p);
  if (more_follows && left < kMarkerClose.size() && memcmp(p, kMarkerClose.data(), left) == 0) {
    return MarkerMatch::kPending;
  }
  if (p == digits || left < kMarkerClose.size() ||
      memcmp(p, kMarkerClose.data(), kMarkerClose.size()) != 0) {
    return MarkerMatch::kNone;
  }
  const std::string_view line(digits, p - digits);
  p += kMarkerClose.size();
  while (p < end && *p != '<') {
    // The engine ends the marker's line with a line feed: only other white space needs decoding.
    const std::size_t space = *p == '\n' ? 1 : leading_space_length(std::string_view(p, end - p));
    if (space == 0) {
      const bool may_be_cut = static_cast<unsigned char>(*p) >= 0x80 && end - p < kLongestCharacter;
      return more_follows && may_be_cut ? MarkerMatch::kPending : MarkerMatch::kNone;
    }
    p += space;
  }
  if (p == end) return more_follows ? MarkerMatch::kPending : MarkerMatch::kNone;
  const char* const name = ++p;
  while (is_tag_name_char(*p)) ++p;
  if (p == end && more_follows) return MarkerMatch::kPending;
  if (p == name) return MarkerMatch::kNone;
  found = {line, std::string_view(name, p - name), static_cast<std::size_t>(p - html.data())};
  return MarkerMatch::kTag;
}

// Where a marker cut off by the end of the HTML so far may begin: the first of the final bytes from
// which the rest starts a marker, or the end.
std::size_t cut_marker_start(std::string_view html, std::size_t from) {
  for (std::size_t at = std::max(from, html.size() - std::min(html.size(), kMarkerOpen.size() - 1));
       at < html.size(); ++at) {
    if (kMarkerOpen.starts_with(html.substr(at))) return at;
  }
  return html.size();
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

// Replaces the markers in html[from, end) in the HTML's own buffer: each replacement is shorter than
// its marker and is written behind the reading. With `more_follows`, the text from a marker whose
// match waits for more bytes on is kept as it is; returns where it begins (the end when none waits).
std::size_t replace_markers(std::string& html, std::size_t from, const TextFinder& markers, bool more_follows) {
  char* const data = html.data();
  std::string spare;        // for replacements that cannot be written in place
  std::size_t written = from;  // the result so far fills [from, written)
  std::size_t copied = from;   // [copied, end) still holds the input
  std::size_t waiting = html.size();
  for (std::size_t at = markers.find(html, from); at != std::string::npos;) {
    MarkedTag match;
    const MarkerMatch outcome = match_marker(html, at, more_follows, match);
    if (outcome == MarkerMatch::kPending) {
      waiting = at;
      break;
    }
    if (outcome == MarkerMatch::kNone) {  // stays a comment
      at = markers.find(html, at + 1);
      continue;
    }
    memmove(data + written, data + copied, at - copied);
    written += at - copied;
    const std::size_t size = marked_tag_size(match);
    // Written from `written`, which lies at or before the marker, the tag ends before the digits
    // when it is shorter than the marker's opening: other tags are put together aside.
    if (1 + match.tag.size() <= kMarkerOpen.size()) {
      write_marked_tag(data + written, match);
    } else {
      spare.resize(size);
      write_marked_tag(spare.data(), match);
      memcpy(data + written, spare.data(), size);
    }
    written += size;
    copied = match.end;
    at = markers.find(html, copied);
  }
  if (more_follows && waiting == html.size()) waiting = cut_marker_start(html, copied);
  memmove(data + written, data + copied, html.size() - copied);
  html.resize(written + html.size() - copied);
  return written + waiting - copied;
}

}  // namespace

std::string apply_source_line_attrs(std::string html) {
  replace_markers(html, 0, TextFinder(kMarkerOpen, html), false);
  return html;
}

std::size_t SourceLineAttrs::replace(std::string& html, std::size_t from, bool more_follows) {
  if (!markers_) markers_.emplace(kMarkerOpen, html);
  return replace_markers(html, from, *markers_, more_follows);
}

}  // namespace quelto
