#include "strings/unicode_space.h"

namespace quelto {

bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

// Every non-ASCII white-space character is two or three bytes long in UTF-8.
char32_t decode_two_or_three(std::string_view s, std::size_t& length) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 >= 0xC2 && b0 <= 0xDF && s.size() >= 2) {
    const auto b1 = static_cast<unsigned char>(s[1]);
    if ((b1 & 0xC0) != 0x80) return 0;
    length = 2;
    return ((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu);
  }
  if (b0 >= 0xE0 && b0 <= 0xEF && s.size() >= 3) {
    const auto b1 = static_cast<unsigned char>(s[1]);
    const auto b2 = static_cast<unsigned char>(s[2]);
    if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
    length = 3;
    return ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
  }
  return 0;
}

// Length of the white-space character that ends `text`, or 0.
std::size_t trailing_space_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto last = static_cast<unsigned char>(text.back());
  if (last < 0x80) return is_unicode_space(last) ? 1 : 0;
  for (std::size_t length = 2; length <= 3 && length <= text.size(); ++length) {
    if (leading_space_length(text.substr(text.size() - length)) == length) return length;
  }
  return 0;
}

}  // namespace

std::size_t leading_space_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) return is_unicode_space(b0) ? 1 : 0;
  std::size_t length = 0;
  const char32_t c = decode_two_or_three(text, length);
  return c != 0 && is_unicode_space(c) ? length : 0;
}

std::string_view trim_start_unicode(std::string_view text) {
  while (const std::size_t n = leading_space_length(text)) text.remove_prefix(n);
  return text;
}

std::string_view trim_end_unicode(std::string_view text) {
  while (const std::size_t n = trailing_space_length(text)) text.remove_suffix(n);
  return text;
}

std::string_view trim_unicode(std::string_view text) { return trim_end_unicode(trim_start_unicode(text)); }

}  // namespace quelto
