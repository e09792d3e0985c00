#pragma once
// The main stylesheet of the pages (ui/preview/style/main.css): the light and dark theme variables
// between the "@md-vars-" markers, the rendered body and the page chrome.
#include <string>
#include <string_view>

namespace quelto {

// The stylesheet's text; empty while the file is not part of the program.
std::string_view main_stylesheet();

// "\r\n<style>\r\n", the main stylesheet, "\n</style>\r\n".
std::string main_style_block();

// The part of the main stylesheet from the first `begin_marker` up to (not including) the first
// `end_marker` after it; empty when either is missing.
std::string_view welcome_theme_vars_css(std::string_view begin_marker, std::string_view end_marker);

}  // namespace quelto
