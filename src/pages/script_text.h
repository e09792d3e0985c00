#pragma once
// Escaping of values that the native side writes into page scripts, style elements and page text.
// A value must never end the element it sits in or break the script's string literal.
#include <string>
#include <string_view>

namespace quelto {

// For a single-quoted script string: "\" "'" CR LF U+2028 U+2029 escaped, "<" as "\u003c".
std::string js_string_escape(std::string_view text);

// JSON text placed into a script: every "<" (and U+2028, U+2029) as a \u escape.
std::string json_for_script(std::string_view json);

// A style sheet placed into a style element: every "</" as "<\/".
std::string style_element_text(std::string_view css);

// For a double-quoted CSS string: "\" and '"' escaped; "<" and control characters (line breaks
// included) as hexadecimal CSS escapes such as "\3c " and "\a ".
std::string css_string_escape(std::string_view text);

// Page text: "&", "<" and ">" as entities.
std::string html_text_escape(std::string_view text);

}  // namespace quelto
