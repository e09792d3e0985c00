#pragma once
// The render lines of a tab: "[HH:MM:SS" in local time, then the text, then a line feed.
#include <cstdio>
#include <string_view>

namespace quelto {

void write_render_line(std::FILE* stream, std::string_view text);

}  // namespace quelto
