#pragma once
// The program's own icon, compiled in: an ICO of seven PNG frames.
#include <string_view>

namespace quelto {

std::string_view builtin_icon_ico();

// The largest frame's PNG stream.
std::string_view builtin_icon_png();

}  // namespace quelto
