#pragma once
#include <string_view>

#include "server/http_types.h"

namespace quelto {

// A query string read as application/x-www-form-urlencoded: pairs split at "&" and the first "=",
// "+" a blank, percent escapes decoded; a key given twice keeps its last value.
QueryMap parse_query(std::string_view query);

}  // namespace quelto
