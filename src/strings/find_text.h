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
