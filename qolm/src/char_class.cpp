/*
 * Turns UTF-8 bytes into code points and sorts code points into classes. The decoders never fail:
 * a byte that starts no valid sequence comes back as its own value with length 1, so a caller can
 * always move on. The class tests and the case folding take code points and keep no state; the
 * larger sets are searched in sorted tables.
 */
#include "char_class.h"

#include <algorithm>

#include "unicode_tables.h"

namespace qolm {

namespace {

constexpr bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// 0 marks a byte that cannot lead: continuation bytes, 0xC0 and 0xC1 (only overlong forms) and
// anything above 0xF4.
uint32_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

// `pos` must be below text.size().
DecodedChar decode_utf8(std::string_view text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const uint32_t length = sequence_length(lead);
  if (length <= 1 || pos + length > text.size()) return {lead, 1};
  // Keeps the lead's payload bits: for length 3, 0xFF >> 4 leaves the low four.
  uint32_t cp = lead & (0xFF >> (length + 1));
  for (uint32_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if (!is_continuation(b)) return {lead, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  // Two-byte overlongs need no test here, as sequence_length() refuses their leads.
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {lead, 1};
  return {cp, length};
}

// Needs pos > 0. Steps back over at most three continuation bytes, then decodes forwards.
DecodedChar decode_utf8_before(std::string_view text, size_t pos) {
  size_t start = pos - 1;
  while (start > 0 && pos - start < 4 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
  const DecodedChar decoded = decode_utf8(text, start);
  // The sequence must end exactly at `pos`: after "a\x80" the decoded "a" ends one byte early, so
  // the stray 0x80 is returned alone.
  if (start + decoded.length == pos) return decoded;
  return {static_cast<unsigned char>(text[pos - 1]), 1};
}

bool is_unicode_whitespace(uint32_t cp) {
  switch (cp) {
    case ' ': case '\t': case '\v': case '\f': case '\n': case '\r':
    case 0xA0: case 0x1680: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

bool is_unicode_punctuation(uint32_t cp) {
  if (cp < 0x80) return is_ascii_punct(static_cast<char>(cp));
  const CodeRange* end = kPunctuationRanges + kPunctuationRangeCount;
  // Finds the first range starting above `cp`; only the one before it can hold `cp`, which needs
  // ranges sorted and disjoint.
  const CodeRange* it = std::upper_bound(kPunctuationRanges, end, cp,
                                         [](uint32_t value, const CodeRange& r) { return value < r.first; });
  return it != kPunctuationRanges && cp <= (it - 1)->last;
}

bool is_cjk(uint32_t cp) {
  static constexpr CodeRange kCjk[] = {
      {0x1100, 0x11FF},   {0x3040, 0x318F},   {0x3400, 0x4DBF},   {0x4E00, 0xA48F},
      {0xA960, 0xA97F},   {0xAC00, 0xD7AF},   {0xF900, 0xFAFF},   {0x20000, 0x2A6DF},
      {0x2A700, 0x2EBEF}, {0x2F800, 0x2FA1F},
  };
  if (cp < kCjk[0].first) return false;  // every ASCII and Latin letter
  return std::any_of(std::begin(kCjk), std::end(kCjk),
                     [cp](const CodeRange& r) { return cp >= r.first && cp <= r.last; });
}

int case_fold(uint32_t cp, uint32_t out[3]) {
  if (cp < 0x80) {
    out[0] = static_cast<uint32_t>(ascii_lower(static_cast<char>(cp)));
    return 1;
  }
  const CaseFold* end = kCaseFolds + kCaseFoldCount;
  const CaseFold* it =
      std::lower_bound(kCaseFolds, end, cp, [](const CaseFold& f, uint32_t value) { return f.code_point < value; });
  if (it == end || it->code_point != cp) {
    out[0] = cp;
    return 1;
  }
  int count = 0;
  for (uint32_t folded : it->folded) {
    // Zeros pad folds shorter than three code points.
    if (folded != 0) out[count++] = folded;
  }
  return count;
}

}  // namespace qolm
