#pragma once
#include <string.h>

#include <string_view>

namespace quelto {

// string_view::find for long needles in long HTML: glibc's memmem skips ahead instead of stopping
// at every occurrence of the needle's first byte (a "<" in HTML is everywhere).
inline std::size_t find_text(std::string_view haystack, std::string_view needle, std::size_t from = 0) {
  if (from > haystack.size()) return std::string_view::npos;
  const void* at = memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
  return at == nullptr ? std::string_view::npos : static_cast<const char*>(at) - haystack.data();
}

// The offset of the needle's byte that HTML of prose holds least often, or npos when every byte is
// common there. Markup is lower-case letters, digits and punctuation; upper-case letters start few
// words and a few letters are rare in every language written in Latin letters.
inline std::size_t rare_byte_index(std::string_view needle) {
  const auto rarity = [](char c) {
    if (c == 'Q' || c == 'Z' || c == 'X' || c == 'J') return 3;
    if ((c >= 'A' && c <= 'Z') || c == '_') return 2;
    if (c == 'q' || c == 'x' || c == 'z' || c == 'j') return 1;
    return 0;
  };
  std::size_t best = std::string_view::npos;
  for (std::size_t i = 0; i < needle.size(); ++i) {
    if (rarity(needle[i]) > (best == std::string_view::npos ? 0 : rarity(needle[best]))) best = i;
  }
  return best;
}

// find_text that stops only where the needle's byte at `anchor` (from rare_byte_index) occurs:
// memchr skips the text between such bytes far faster than memmem skips it.
inline std::size_t find_text_anchored(std::string_view haystack, std::string_view needle, std::size_t anchor,
                                      std::size_t from = 0) {
  if (anchor == std::string_view::npos) return find_text(haystack, needle, from);
  std::size_t at = from + anchor;
  while (at < haystack.size()) {
    const void* hit = memchr(haystack.data() + at, needle[anchor], haystack.size() - at);
    if (hit == nullptr) break;
    const std::size_t start = static_cast<const char*>(hit) - haystack.data() - anchor;
    if (haystack.substr(start, needle.size()) == needle) return start;
    at = start + anchor + 1;
  }
  return std::string_view::npos;
}

// A needle searched for many times: its anchor byte is chosen once.
class TextFinder {
 public:
  explicit TextFinder(std::string_view needle) : needle_(needle), anchor_(rare_byte_index(needle)) {}

  std::size_t find(std::string_view haystack, std::size_t from = 0) const {
    return find_text_anchored(haystack, needle_, anchor_, from);
  }

 private:
  std::string_view needle_;
  std::size_t anchor_;
};

// A two-byte needle by memchr on its first byte: far faster than memmem's two-byte loop where that
// byte is rare in the haystack ("[" of "[^", "\r" of "\r\n").
inline std::size_t find_byte_pair(std::string_view haystack, std::string_view pair, std::size_t from = 0) {
  while (from < haystack.size()) {
    const void* first = memchr(haystack.data() + from, pair[0], haystack.size() - from);
    if (first == nullptr) break;
    const std::size_t at = static_cast<const char*>(first) - haystack.data();
    if (at + 1 < haystack.size() && haystack[at + 1] == pair[1]) return at;
    from = at + 1;
  }
  return std::string_view::npos;
}

}  // namespace quelto
