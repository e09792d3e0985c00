#pragma once
// The watcher's lines on standard error, each written whole.
#include <string_view>

namespace quelto {

void write_watch_line(std::string_view text);

}  // namespace quelto
