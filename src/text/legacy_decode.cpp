#include "text/legacy_decode.h"

#include "strings/utf8.h"
#include "text/gb18030.h"
#include "text/utf16.h"

namespace quelto {

std::string decode_with_gb18030_fallback(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return utf8_lossy(bytes.substr(3));
  if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), ByteOrder::big_endian);
  if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), ByteOrder::little_endian);
  return decode_gb18030(bytes);
}

}  // namespace quelto
