#pragma once
// The starting text of custom.css: comments only, so that the sheet changes nothing until the user
// uncomments something.
#include <string_view>

namespace quelto {

// The Chinese template for a language code beginning with "zh", the English one for any other.
std::string_view custom_css_template_for(std::string_view lang_code);

// The template of the current interface language.
std::string_view custom_css_template();

}  // namespace quelto
