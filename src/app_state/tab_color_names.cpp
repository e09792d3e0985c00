/*
 * Translates between tab colour names and their numbers, both ways through one table.
 */
#include "app_state/tab_color_names.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace quelto {

namespace {

// The position plus one is the colour's number, so reordering the names changes what existing
// numbers mean: "blue" at position 1 is colour 2.
constexpr std::array<std::string_view, 9> kColorNames = {"grey", "blue", "red",    "yellow", "green",
                                                         "pink", "purple", "cyan", "orange"};

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // The parameters are unsigned char because std::tolower is undefined for negative values, which
  // a plain char can hold for non-ASCII bytes.
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::optional<std::uint8_t> tab_color_index(std::string_view name) {
  if (name.empty() || equal_ignoring_ascii_case(name, "none") || equal_ignoring_ascii_case(name, "default")) return 0;
  for (std::size_t i = 0; i < kColorNames.size(); ++i)
    if (equal_ignoring_ascii_case(name, kColorNames[i])) return static_cast<std::uint8_t>(i + 1);
  return std::nullopt;
}

std::optional<std::string_view> tab_color_name(std::uint8_t index) {
  if (index == 0 || index > kColorNames.size()) return std::nullopt;
  return kColorNames[index - 1];
}

}  // namespace quelto
