#pragma once
// What a mirror's answer must look like before it is stored as an engine file: a mirror that
// answers 200 with its error page, an empty body or a cut font must count as a failed mirror, never
// as the engine. The kind of file follows from its catalogue name.
#include <string_view>

namespace quelto {

// A script (.js) or style sheet (.css): UTF-8 text without NUL bytes whose first character, after a
// byte-order mark and white space, is not "<" (an HTML or XML page). A font (.woff2, .woff, .ttf):
// its format's signature, and every length its header declares inside the body. Any other name, and
// an empty body, never passes.
bool engine_file_plausible(std::string_view name, std::string_view body);

}  // namespace quelto
