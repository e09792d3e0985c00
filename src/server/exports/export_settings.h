#pragma once
// The user's interface settings baked into an exported page, and the export globals the theme, colour
// scheme and corner style scripts fall back to when the reader's local storage holds nothing.
#include <optional>
#include <string>
#include <string_view>

#include "config/app_config.h"
#include "server/bodies/edit_bodies.h"

namespace quelto {

// The UI settings as a compact JSON object, with the page's choices of `prefs` over them (the
// theme over the configured one), ready to stand in a script.
std::string export_settings_json(const AppConfig& config, const std::optional<ExportPrefs>& prefs);

// "window.__mdExportTheme='…';" and its siblings for the non-empty texts of the settings, then
// "window.__mdExportNumbering=true;" when numbering is on; empty when the settings do not parse.
std::string export_globals(std::string_view settings_json);

}  // namespace quelto
