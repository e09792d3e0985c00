#include "renderer/html_rewrites.h"

#include <string.h>

#include <algorithm>
#include <array>

#include "strings/append.h"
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

// Matches a marker at `at` followed by optional white space and a start tag. With `more_follows` the
// HTML is not complete yet: a match that runs into its end, or that fails on a character that may
// be cut there, waits for the bytes that follow.
MarkerMatch match_marker(std::string_view html, std::size_t at, bool more_follows, MarkedTag& found) {
  const char* const end = html.data() + html.size();
  const char* const digits = html.data() + at + kMarkerOpen.size();
  const char* p = digits;
  while (p < end && is_ascii_digit(*p)) ++p;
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
  while (p < end && is_tag_name_char(*p)) ++p;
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

constexpr std::string_view kTagOpen = "<";
constexpr std::string_view kAttrOpen = " data-md-line=\"";
constexpr std::string_view kAttrClose = "\"";

// Appends `input` to `out` with its markers replaced, up to a marker whose match waits for the bytes
// after the input (with `more_follows`); returns how much of the input was taken.
std::size_t append_attributed(std::string& out, std::string_view input, const TextFinder& markers, bool more_follows) {
  std::size_t copied = 0;
  std::size_t taken = input.size();
  for (std::size_t at = markers.find(input); at != std::string_view::npos;) {
    MarkedTag match;
    const MarkerMatch outcome = match_marker(input, at, more_follows, match);
    if (outcome == MarkerMatch::kPending) {
      taken = at;
      break;
    }
    if (outcome == MarkerMatch::kNone) {  // stays a comment
      at = markers.find(input, at + 1);
      continue;
    }
    append_all(out, input.substr(copied, at - copied), kTagOpen, match.tag, kAttrOpen, match.line, kAttrClose);
    copied = match.end;
    at = markers.find(input, copied);
  }
  if (more_follows && taken == input.size()) taken = cut_marker_start(input, copied);
  out.append(input.substr(copied, taken - copied));
  return taken;
}

}  // namespace

std::string apply_source_line_attrs(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  append_attributed(out, html, TextFinder(kMarkerOpen, html), false);
  return out;
}

void SourceLineAttrs::append(std::string& html, std::string_view piece) {
  if (!markers_) markers_.emplace(kMarkerOpen, piece);
  if (waiting_.empty()) {
    waiting_.assign(piece.substr(append_attributed(html, piece, *markers_, true)));
  } else {
    waiting_.append(piece);
    waiting_.erase(0, append_attributed(html, waiting_, *markers_, true));
  }
}

void SourceLineAttrs::finish(std::string& html) {
  if (markers_) append_attributed(html, waiting_, *markers_, false);
  waiting_.clear();
}

}  // namespace quelto
