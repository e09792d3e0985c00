#pragma once
// Decoding of bytes that are not UTF-8, as the Encoding Standard's "decode" does it with gb18030 as
// the fallback encoding.
#include <cstddef>
#include <string>
#include <string_view>

namespace quelto {

enum class LegacyEncoding { utf8, utf16_big_endian, utf16_little_endian, gb18030 };

// How such bytes are read: a leading UTF-8, UTF-16BE or UTF-16LE byte-order mark selects that
// encoding and is dropped; without one the bytes are gb18030.
struct LegacyForm {
  LegacyEncoding encoding = LegacyEncoding::gb18030;
  std::size_t mark_size = 0;
};

LegacyForm legacy_form(std::string_view bytes);

// The bytes after the mark, decoded to UTF-8; malformed input becomes U+FFFD.
std::string decode_in(LegacyEncoding encoding, std::string_view body);

// The bytes decoded in their legacy form.
std::string decode_with_gb18030_fallback(std::string_view bytes);

}  // namespace quelto
