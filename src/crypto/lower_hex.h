#pragma once
// Digest bytes as lower-case hexadecimal, two characters a byte.
#include <cstddef>
#include <string>

namespace quelto {

[[nodiscard]] std::string lower_hex(const unsigned char* bytes, std::size_t size);

}  // namespace quelto
