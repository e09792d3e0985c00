#pragma once
// The font families installed on the machine, for the font pickers of the settings panel.
#include <string>
#include <string_view>
#include <vector>

#include "platform/font_list.h"

namespace quelto {

// The families one value of the font key names: the name trimmed, cut before its first " (" (the
// format suffix, as in "Arial (TrueType)") and trimmed again, then split at "&" into trimmed,
// non-empty names ("Cambria & Cambria Math").
std::vector<std::string> families_in_value_name(std::string_view value_name);

// The distinct families of one hive, in no defined order; empty when its list cannot be read.
std::vector<std::string> list_installed_fonts(platform::FontHive hive);

// The pickers' order: sorted by bytes without duplicates, then the preferred Chinese families first in
// their fixed order, then every other name by its lower-case form (ties keep byte order).
std::vector<std::string> order_font_list(std::vector<std::string> names);

// The current user's and the machine's families in the pickers' order, read once per process; fonts
// installed later show after a restart.
const std::vector<std::string>& installed_fonts();

}  // namespace quelto
