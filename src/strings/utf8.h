#pragma once
#include <string>
#include <string_view>

namespace quelto {

// Length of the valid UTF-8 prefix of `text` (the whole text when it is valid).
std::size_t valid_utf8_prefix(std::string_view text);

inline bool is_valid_utf8(std::string_view text) { return valid_utf8_prefix(text) == text.size(); }

// The number of UTF-16 code units the valid UTF-8 text needs.
std::size_t utf16_length(std::string_view utf8);

// `text` with every maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

// Appends the UTF-8 form of a Unicode scalar value (not a surrogate, at most U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace quelto
