/*
 * Writes each byte as two digits, high half first, so 0xaf becomes "af"; a size of zero gives an
 * empty text.
 */
#include "crypto/lower_hex.h"

namespace quelto {

std::string lower_hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace quelto
