#pragma once
// SHA-256 digests as the program stores and compares them.
#include <string>
#include <string_view>

namespace quelto {

// The 64-character lower-case hexadecimal SHA-256 digest of the bytes.
[[nodiscard]] std::string sha256_hex(std::string_view bytes);

}  // namespace quelto
