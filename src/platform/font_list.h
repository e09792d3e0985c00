#pragma once
// The installed-font list, in the shape of the registry's font key
// (SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts): one value name per font file, its
// families joined by " & " and followed by the font format in parentheses, so that the family
// parsing of the fonts module runs unchanged.
//
// Linux: fontconfig's font list; a file under the home folder is the current user's, any other the
// machine's. Fake: the value names are taken from QUELTO_FAKE_FONTS_HKCU and QUELTO_FAKE_FONTS_HKLM,
// one per line.
#include <string>
#include <vector>

namespace quelto::platform {

enum class FontHive { current_user, local_machine };

// In no defined order; empty when the list cannot be read.
std::vector<std::string> font_value_names(FontHive hive);

}  // namespace quelto::platform
