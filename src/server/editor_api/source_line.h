#pragma once
// Which line of a Markdown source holds a piece of text selected in the rendered page.
#include <cstdint>
#include <string_view>

namespace quelto {

// The first line (1-based) whose text without Markdown marks contains the selection's, or is
// contained in it; 1 when none does or the selection is only marks.
std::uint32_t find_source_line(std::string_view source, std::string_view selection);

}  // namespace quelto
