#include "text/gb18030.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "strings/utf8.h"
#include "text/gb18030_index.h"

namespace quelto {
namespace {

bool in_range(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }
bool is_lead(unsigned char byte) { return in_range(byte, 0x81, 0xFE); }
bool is_digit(unsigned char byte) { return in_range(byte, 0x30, 0x39); }

std::optional<char32_t> two_byte_code_point(unsigned char lead, unsigned char trail) {
  if (!in_range(trail, 0x40, 0x7E) && !in_range(trail, 0x80, 0xFE)) return std::nullopt;
  const unsigned offset = trail < 0x7F ? 0x40 : 0x41;
  const std::size_t pointer = (lead - 0x81u) * 190u + (trail - offset);
  return gb18030_two_byte_index()[pointer];
}

std::optional<char32_t> four_byte_code_point(std::uint32_t pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return std::nullopt;
  // GB18030-2005 moved U+E7C7 here; the ranges keep the older progression around it.
  if (pointer == 7457) return 0xE7C7;
  const auto ranges = gb18030_ranges();
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), pointer,
                                      [](std::uint32_t p, const Gb18030Range& range) { return p < range.pointer; });
  const Gb18030Range& run = *(after - 1);
  return run.code_point + (pointer - run.pointer);
}

std::uint32_t four_byte_pointer(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4) {
  return (b1 - 0x81u) * (10 * 126 * 10) + (b2 - 0x30u) * (10 * 126) + (b3 - 0x81u) * 10 + (b4 - 0x30u);
}

// The first two-byte pointer of every BMP code point the two-byte index holds, plus one; 0 for none.
const std::vector<std::uint16_t>& two_byte_pointers() {
  static const std::vector<std::uint16_t> pointers = [] {
    std::vector<std::uint16_t> first(0x10000, 0);
    const auto index = gb18030_two_byte_index();
    for (std::size_t pointer = index.size(); pointer-- > 0;) first[index[pointer]] = static_cast<std::uint16_t>(pointer + 1);
    return first;
  }();
  return pointers;
}

std::uint32_t four_byte_pointer_of(char32_t code_point) {
  if (code_point == 0xE7C7) return 7457;
  const auto ranges = gb18030_ranges();
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), code_point,
                                      [](char32_t c, const Gb18030Range& range) { return c < range.code_point; });
  const Gb18030Range& run = *(after - 1);
  return run.pointer + (code_point - run.code_point);
}

}  // namespace

std::string decode_gb18030(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  const auto at = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char first = at(i);
    if (first < 0x80) {
      out.push_back(static_cast<char>(first));
      ++i;
      continue;
    }
    if (first == 0x80) {
      append_utf8(out, 0x20AC);
      ++i;
      continue;
    }
    // 0xFF, and a lead cut off by the end of the input, are one error each.
    if (!is_lead(first) || i + 1 == n) {
      append_utf8(out, kReplacementCharacter);
      ++i;
      continue;
    }
    const unsigned char second = at(i + 1);
    if (is_digit(second)) {
      // Input that ends inside a four-byte sequence is one error for all its bytes; any other break
      // spends only the lead, and the bytes after it are read again.
      if (i + 2 == n) {
        append_utf8(out, kReplacementCharacter);
        break;
      }
      const unsigned char third = at(i + 2);
      if (is_lead(third) && i + 3 == n) {
        append_utf8(out, kReplacementCharacter);
        break;
      }
      if (!is_lead(third) || !is_digit(at(i + 3))) {
        append_utf8(out, kReplacementCharacter);
        ++i;
        continue;
      }
      const auto code_point = four_byte_code_point(four_byte_pointer(first, second, third, at(i + 3)));
      append_utf8(out, code_point.value_or(kReplacementCharacter));
      i += 4;
      continue;
    }
    if (const auto code_point = two_byte_code_point(first, second)) {
      append_utf8(out, *code_point);
      i += 2;
      continue;
    }
    // An ASCII trail is read again as itself; any other trail is spent with the lead.
    append_utf8(out, kReplacementCharacter);
    i += second < 0x80 ? 1 : 2;
  }
  return out;
}

bool append_gb18030(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
    return true;
  }
  // The standard leaves this one without bytes.
  if (code_point == 0xE5E5) return false;
  if (code_point < 0x10000) {
    if (const std::uint16_t found = two_byte_pointers()[code_point]; found != 0) {
      const unsigned pointer = found - 1u;
      const unsigned trail = pointer % 190;
      out.push_back(static_cast<char>(pointer / 190 + 0x81));
      out.push_back(static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41)));
      return true;
    }
  }
  std::uint32_t pointer = four_byte_pointer_of(code_point);
  if (four_byte_code_point(pointer) != code_point) return false;
  const std::uint32_t b1 = pointer / (10 * 126 * 10);
  pointer %= 10 * 126 * 10;
  const std::uint32_t b2 = pointer / (10 * 126);
  pointer %= 10 * 126;
  out.push_back(static_cast<char>(b1 + 0x81));
  out.push_back(static_cast<char>(b2 + 0x30));
  out.push_back(static_cast<char>(pointer / 10 + 0x81));
  out.push_back(static_cast<char>(pointer % 10 + 0x30));
  return true;
}

}  // namespace quelto
