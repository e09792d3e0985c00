#pragma once
// Trimming by the Unicode White_Space property, on UTF-8 text. Bytes that do not form a valid
// UTF-8 sequence are never white space.
#include <string_view>

namespace quelto {

// Length in bytes of the white-space character at the start of `text`, or 0 when there is none.
std::size_t leading_space_length(std::string_view text);

std::string_view trim_start_unicode(std::string_view text);
std::string_view trim_end_unicode(std::string_view text);
std::string_view trim_unicode(std::string_view text);

}  // namespace quelto
