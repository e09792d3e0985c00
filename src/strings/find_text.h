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

}  // namespace quelto
