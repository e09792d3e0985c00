#pragma once
// The names of the tab colours: number 0 is no colour, 1 to 9 the names the page shows.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quelto {

// 0 for the empty text, "none" and "default"; 1 to 9 for a colour name; none for any other text.
// Names are matched ignoring ASCII case.
std::optional<std::uint8_t> tab_color_index(std::string_view name);

// The name of colours 1 to 9; none for 0 and numbers out of range.
std::optional<std::string_view> tab_color_name(std::uint8_t index);

}  // namespace quelto
