#pragma once
// The UTF-16LE and UTF-16BE decoders of the Encoding Standard, and the encoder back.
#include <string>
#include <string_view>

namespace quelto {

enum class ByteOrder { little_endian, big_endian };

// Decodes the bytes to UTF-8. Never fails: an unpaired surrogate becomes U+FFFD (the code unit
// after an unpaired lead surrogate is read again), and so does input that ends inside a code unit or
// after a lead surrogate (one U+FFFD for both).
std::string decode_utf16(std::string_view bytes, ByteOrder order);

// Appends the UTF-16 code units of a Unicode scalar value in the given byte order.
void append_utf16(std::string& out, char32_t code_point, ByteOrder order);

}  // namespace quelto
