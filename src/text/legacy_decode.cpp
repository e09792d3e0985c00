/*
 * Chooses a decoder from the leading byte-order mark and runs it on the bytes after the mark, with
 * gb18030 taking whatever has no mark.
 */
#include "text/legacy_decode.h"

#include "strings/utf8.h"
#include "text/gb18030.h"
#include "text/utf16.h"

namespace quelto {

LegacyForm legacy_form(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {LegacyEncoding::utf8, 3};
  if (bytes.starts_with("\xFE\xFF")) return {LegacyEncoding::utf16_big_endian, 2};
  if (bytes.starts_with("\xFF\xFE")) return {LegacyEncoding::utf16_little_endian, 2};
  return {LegacyEncoding::gb18030, 0};
}

std::string decode_in(LegacyEncoding encoding, std::string_view body) {
  switch (encoding) {
    case LegacyEncoding::utf8:
      return utf8_lossy(body);
    case LegacyEncoding::utf16_big_endian:
      return decode_utf16(body, ByteOrder::big_endian);
    case LegacyEncoding::utf16_little_endian:
      return decode_utf16(body, ByteOrder::little_endian);
    case LegacyEncoding::gb18030:
      // Leaves the switch so that the return below ends every path, even for a value outside the
      // enumerators.
      break;
  }
  return decode_gb18030(body);
}

std::string decode_with_gb18030_fallback(std::string_view bytes) {
  const LegacyForm form = legacy_form(bytes);
  // The bytes FF FE 41 00 have a mark of 2, so 41 00 is decoded as little-endian "A".
  return decode_in(form.encoding, bytes.substr(form.mark_size));
}

}  // namespace quelto
