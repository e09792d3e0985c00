#pragma once
// The markmap and visimer files, served only under their catalogue names.
#include <string_view>

#include "server/http_types.h"

namespace quelto {

Response serve_markmap_file(std::string_view file);
Response serve_visimer_file(std::string_view file);

}  // namespace quelto
