#include "renderer/html_rewrites.h"

#include <string.h>

#include "renderer/source_lines.h"
#include "strings/append.h"
#include "strings/ascii.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

constexpr std::ptrdiff_t kLongestCharacter = 4;  // bytes of UTF-8

struct MarkedTag {
  std::string_view line;
  std::string_view tag;
  std::size_t end;  // offset after the tag name
};

enum class MarkerMatch {
  tag,      // followed by a start tag
  none,     // stays a comment
  pending,  // the bytes that follow decide
};

// Matches a marker at `at` followed by optional white space and a start tag. With `more_follows` the
// HTML is not complete yet: a match that runs into its end, or that fails on a character that may
// be cut there, waits for the bytes that follow.
MarkerMatch match_marker(std::string_view html, std::size_t at, bool more_follows, MarkedTag& found) {
  const char* const end = html.data() + html.size();
  const char* const digits = html.data() + at + kSourceLineMarkerOpen.size();
  const char* p = digits;
  while (p < end && is_ascii_digit(*p)) ++p;
  const auto left = static_cast<std::size_t>(end - p);
  if (more_follows && left < kSourceLineMarkerClose.size() && memcmp(p, kSourceLineMarkerClose.data(), left) == 0) {
    return MarkerMatch::pending;
  }
  if (p == digits || left < kSourceLineMarkerClose.size() ||
      memcmp(p, kSourceLineMarkerClose.data(), kSourceLineMarkerClose.size()) != 0) {
    return MarkerMatch::none;
  }
  const std::string_view line(digits, p - digits);
  p += kSourceLineMarkerClose.size();
  while (p < end && *p != '<') {
    const std::size_t space = leading_space_length(std::string_view(p, end - p));
    if (space == 0) {
      const bool may_be_cut = static_cast<unsigned char>(*p) >= 0x80 && end - p < kLongestCharacter;
      return more_follows && may_be_cut ? MarkerMatch::pending : MarkerMatch::none;
    }
    p += space;
  }
  if (p == end) return more_follows ? MarkerMatch::pending : MarkerMatch::none;
  const char* const name = ++p;
  while (p < end && is_ascii_alnum(*p)) ++p;
  if (p == end && more_follows) return MarkerMatch::pending;
  if (p == name) return MarkerMatch::none;
  found = {line, std::string_view(name, p - name), static_cast<std::size_t>(p - html.data())};
  return MarkerMatch::tag;
}

// The next marker at or after `from`, found by what follows its "<!--": HTML is full of "<", but
// its "_" are few.
std::size_t find_marker(std::string_view html, std::size_t from) {
  constexpr std::string_view kCommentOpen = "<!--";
  constexpr std::string_view kAfterCommentOpen = kSourceLineMarkerOpen.substr(kCommentOpen.size());
  for (std::size_t at = html.find(kAfterCommentOpen, from + kCommentOpen.size()); at != std::string_view::npos;
       at = html.find(kAfterCommentOpen, at + 1)) {
    if (html.substr(at - kCommentOpen.size(), kCommentOpen.size()) == kCommentOpen) return at - kCommentOpen.size();
  }
  return std::string_view::npos;
}

constexpr std::string_view kTagOpen = "<";
constexpr std::string_view kAttrOpen = " data-md-line=\"";
constexpr std::string_view kAttrClose = "\"";

// Appends `input` to `out` with its markers replaced, up to a marker whose match waits for the bytes
// after the input (with `more_follows`); returns how much of the input was taken.
std::size_t append_attributed(std::string_view input, bool more_follows, std::string& out) {
  std::size_t copied = 0;
  std::size_t taken = input.size();
  for (std::size_t at = find_marker(input, 0); at != std::string_view::npos;) {
    MarkedTag match;
    const MarkerMatch outcome = match_marker(input, at, more_follows, match);
    if (outcome == MarkerMatch::pending) {
      taken = at;
      break;
    }
    if (outcome == MarkerMatch::none) {  // stays a comment
      at = find_marker(input, at + 1);
      continue;
    }
    append_all(out, input.substr(copied, at - copied), kTagOpen, match.tag, kAttrOpen, match.line, kAttrClose);
    copied = match.end;
    at = find_marker(input, copied);
  }
  if (more_follows && taken == input.size()) taken = cut_needle_start(input, copied, kSourceLineMarkerOpen);
  out.append(input.substr(copied, taken - copied));
  return taken;
}

}  // namespace

void SourceLineAttributes::feed(std::string_view piece, std::string& out) {
  held_.feed(piece, [&](std::string_view input, bool more_follows) { return append_attributed(input, more_follows, out); });
}

void SourceLineAttributes::finish(std::string& out) {
  held_.finish([&](std::string_view input, bool more_follows) { return append_attributed(input, more_follows, out); });
}

}  // namespace quelto
