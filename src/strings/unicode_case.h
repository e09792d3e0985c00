#pragma once
#include <string>
#include <string_view>

namespace quelto {

// Full Unicode lower case, independent of the locale; invalid UTF-8 becomes U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace quelto
