#pragma once
// HMAC-SHA256 as lower-case hexadecimal.
#include <string>
#include <string_view>

namespace quelto {

// HMAC-SHA256 of the text with the key's own bytes (a hexadecimal key is not decoded).
[[nodiscard]] std::string hmac_sha256_hex(std::string_view key, std::string_view text);

}  // namespace quelto
