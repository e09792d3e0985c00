// Byte and code point classes of the Markdown grammar, and UTF-8 decoding that never fails.
#pragma once

#include <cstdint>
#include <string_view>

namespace qolm {

constexpr bool is_blank_byte(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
constexpr bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }
constexpr bool is_line_end(char c) { return c == '\n' || c == '\r'; }
constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alnum(char c) { return is_ascii_letter(c) || is_ascii_digit(c); }
constexpr bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr bool is_ascii_punct(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

struct DecodedChar {
  uint32_t code_point;
  uint32_t length;  // bytes; an invalid sequence counts as its first byte alone
};

// The character starting at `pos` (pos < text.size()).
DecodedChar decode_utf8(std::string_view text, size_t pos);
// The character ending right before `pos` (pos > 0).
DecodedChar decode_utf8_before(std::string_view text, size_t pos);

bool is_unicode_whitespace(uint32_t cp);
bool is_unicode_punctuation(uint32_t cp);
bool is_cjk(uint32_t cp);

// Full case folding; writes one to three code points and returns their count.
int case_fold(uint32_t cp, uint32_t out[3]);

}  // namespace qolm
