/*
 * Converts between UTF-16 bytes and UTF-8 or single code points, joining and splitting surrogate
 * pairs in either byte order.
 */
#include "text/utf16.h"

#include "strings/utf8.h"

namespace quelto {
namespace {

bool is_lead_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_trail_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string decode_utf16(std::string_view bytes, ByteOrder order) {
  const auto unit_at = [bytes, order](std::size_t i) -> char32_t {
    // Without the unsigned cast a byte from 0x80 up could be negative and spoil the combined unit.
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return order == ByteOrder::big_endian ? (first << 8) | second : (second << 8) | first;
  };
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  std::size_t i = 0;
  while (i + 1 < bytes.size()) {
    const char32_t unit = unit_at(i);
    if (!is_lead_surrogate(unit)) {
      append_utf8(out, is_trail_surrogate(unit) ? kReplacementCharacter : unit);
      i += 2;
      continue;
    }
    // With D8 3D DE in big-endian order, the half unit is covered by the same U+FFFD, so this
    // returns before the odd-byte check at the end.
    if (i + 3 >= bytes.size()) {
      // The input ends after the lead surrogate, perhaps with half a code unit: one error.
      append_utf8(out, kReplacementCharacter);
      return out;
    }
    const char32_t next = unit_at(i + 2);
    if (is_trail_surrogate(next)) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
      i += 4;
    } else {
      append_utf8(out, kReplacementCharacter);
      // Steps over the lead alone: D800 0041 becomes U+FFFD, then "A".
      i += 2;
    }
  }
  if (i < bytes.size()) append_utf8(out, kReplacementCharacter);
  return out;
}

void append_utf16(std::string& out, char32_t code_point, ByteOrder order) {
  const auto unit = [&out, order](char32_t value) {
    const char high = static_cast<char>(value >> 8);
    const char low = static_cast<char>(value & 0xFF);
    out.push_back(order == ByteOrder::big_endian ? high : low);
    out.push_back(order == ByteOrder::big_endian ? low : high);
  };
  // A surrogate passed in would be written unpaired, so callers must pass scalar values.
  if (code_point < 0x10000) return unit(code_point);
  unit(0xD800 + ((code_point - 0x10000) >> 10));
  unit(0xDC00 + ((code_point - 0x10000) & 0x3FF));
}

}  // namespace quelto
