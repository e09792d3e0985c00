#pragma once
#include <string_view>

namespace quelto {

// Opens an "external:" address with the desktop's handler: only http, https and mailto addresses
// leave the program; anything else is logged and ignored.
void open_external(std::string_view url);

}  // namespace quelto
