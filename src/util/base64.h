#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding), decoded strictly: no white space, no missing or
// extra padding, no stray bits in the last group.
#include <expected>
#include <string>
#include <string_view>

namespace quelto {

// The bytes, or what is wrong with the text (its first fault).
[[nodiscard]] std::expected<std::string, std::string> base64_decode(std::string_view text);

// The standard form with padding.
std::string base64_encode(std::string_view bytes);

}  // namespace quelto
