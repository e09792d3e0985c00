#pragma once
// Decoding of bytes that are not UTF-8, as the Encoding Standard's "decode" does it with gb18030 as
// the fallback encoding.
#include <string>
#include <string_view>

namespace quelto {

// A leading UTF-8, UTF-16LE or UTF-16BE byte-order mark selects that encoding and is dropped;
// without one the bytes are read as gb18030. The result is UTF-8; malformed input becomes U+FFFD.
std::string decode_with_gb18030_fallback(std::string_view bytes);

}  // namespace quelto
