// Cutting text to a byte limit without splitting a UTF-8 character.
#pragma once

#include <cstddef>
#include <string_view>

namespace qolm {

// The longest prefix of at most `max_bytes` bytes that ends on a character boundary.
// Only the continuation bytes of one character (at most three) are given back, so
// invalid UTF-8 still keeps almost all of its limit.
inline std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t cut = max_bytes;
  for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) --cut;
  if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut = max_bytes;  // no lead byte near: invalid
  return text.substr(0, cut);
}

}  // namespace qolm
