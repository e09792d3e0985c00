#pragma once
// The on-demand scripts of the lazy tab page, served under /_editjs/.
#include <string>

namespace quelto {

// The snippet registry, the split editor and the live editor, joined by CR LF ";" CR LF; built once.
const std::string& edit_js_bundle();

// The settings panel, the colour-scheme centre and the CSS variable card, joined the same way.
const std::string& settings_js_bundle();

}  // namespace quelto
