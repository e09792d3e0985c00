#pragma once
#include <string_view>

namespace quelto {

// An address that may leave the program: http, https or mailto, the scheme in any letter case.
bool is_external_address(std::string_view url);

// Opens an "external:" address with the desktop's handler when is_external_address holds; anything
// else is logged and ignored.
void open_external(std::string_view url);

}  // namespace quelto
