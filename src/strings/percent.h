#pragma once
#include <string>
#include <string_view>

namespace quelto {

// Every "%" followed by two hexadecimal digits becomes that byte; any other "%" stays as typed.
// The bytes are then read as UTF-8, invalid sequences becoming U+FFFD.
std::string percent_decode(std::string_view text);

// Keeps ASCII letters, digits and "-._~"; every other byte becomes "%XX" (upper-case hex).
std::string percent_encode_path(std::string_view text);

}  // namespace quelto
