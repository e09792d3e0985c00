#pragma once
// The gb18030 decoder and encoder of the Encoding Standard (not ICU's or iconv's, whose tables
// differ from it).
#include <string>
#include <string_view>

namespace quelto {

// Decodes the bytes to UTF-8. Never fails: every malformed or unmapped sequence becomes one U+FFFD,
// and the bytes after a broken lead are read again where the standard says so.
std::string decode_gb18030(std::string_view bytes);

// Appends the gb18030 bytes of a Unicode scalar value, which the decoder reads back as that value;
// false, appending nothing, for a value no bytes read back as (U+E5E5, and the private-use values
// whose two-byte codes the standard now reads as other characters).
bool append_gb18030(std::string& out, char32_t code_point);

}  // namespace quelto
