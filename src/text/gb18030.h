#pragma once
// The gb18030 decoder of the Encoding Standard (not ICU's or iconv's, whose tables differ from it).
#include <string>
#include <string_view>

namespace quelto {

// Decodes the bytes to UTF-8. Never fails: every malformed or unmapped sequence becomes one U+FFFD,
// and the bytes after a broken lead are read again where the standard says so.
std::string decode_gb18030(std::string_view bytes);

}  // namespace quelto
