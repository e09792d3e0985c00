#pragma once
// UTF-8 checks shared by the path rules and the state-file readers.
#include <cstddef>
#include <string_view>

namespace quelto {

// True when the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The number of UTF-16 code units the text needs (two for a character outside the Basic Multilingual
// Plane). The text must be valid UTF-8.
std::size_t utf16_length(std::string_view utf8);

}  // namespace quelto
