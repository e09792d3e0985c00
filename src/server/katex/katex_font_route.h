#pragma once
// One cached KaTeX font by name, refusing any name that could leave the fonts
// folder.
#include <string_view>

#include "server/http_types.h"

namespace quelto {

Response serve_katex_font(std::string_view font);

}  // namespace quelto
