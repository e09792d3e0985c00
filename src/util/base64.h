#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding), decoded strictly: no white space, no missing or
// extra padding, no stray bits in the last group.
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

std::optional<std::string> base64_decode(std::string_view text);

}  // namespace quelto
