/*
 * Layers the settings of an exported page and then derives script globals from the result.
 * `export_settings_json` puts the page's choices over the configuration, and `export_globals`
 * parses that same text again, so both always describe the same choices.
 */
#include "server/exports/export_settings.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "config/ui_settings.h"
#include "pages/script_text.h"

namespace quelto {

std::string export_settings_json(const AppConfig& config, const std::optional<ExportPrefs>& prefs) {
  nlohmann::json settings = ui_settings_to_value(config.ui);
  // Assigning by key throws on a JSON array or string, so anything but an object is replaced by an
  // empty one.
  if (!settings.is_object()) settings = nlohmann::json::object();
  // A theme in `prefs` wins even when it is empty; an empty result then leaves the theme in
  // `settings` untouched.
  const std::string& theme = prefs && prefs->theme ? *prefs->theme : config.theme;
  if (!theme.empty()) settings["theme"] = theme;
  if (prefs) {
    if (prefs->color_scheme) settings["color_scheme"] = *prefs->color_scheme;
    if (prefs->corner_style) settings["corner_style"] = *prefs->corner_style;
    // Absent schemes keep the configured ones, an empty text removes them, and any other text
    // replaces them.
    if (prefs->custom_schemes && prefs->custom_schemes->empty()) settings.erase("custom_schemes");
    if (prefs->custom_schemes && !prefs->custom_schemes->empty()) settings["custom_schemes"] = *prefs->custom_schemes;
    if (prefs->numbering == true) settings["numbering"] = true;
  }
  // With the `replace` handler, invalid UTF-8 becomes U+FFFD instead of making `dump` throw.
  return json_for_script(settings.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string export_globals(std::string_view settings_json) {
  static constexpr std::pair<std::string_view, std::string_view> kGlobals[] = {
      {"theme", "__mdExportTheme"},
      {"color_scheme", "__mdExportColorScheme"},
      {"corner_style", "__mdExportCornerStyle"},
      {"custom_schemes", "__mdExportCustomSchemes"},
  };
  // With exceptions off, unparsable text gives a discarded value, which is not an object and so
  // ends in the empty result below.
  const nlohmann::json settings = nlohmann::json::parse(settings_json, nullptr, false);
  if (!settings.is_object()) return {};
  std::string globals;
  for (const auto& [key, global] : kGlobals) {
    const auto value = settings.find(key);
    // The type is tested before `get_ref`, which throws when the value is not a string.
    if (value == settings.end() || !value->is_string() || value->get_ref<const std::string&>().empty()) continue;
    globals += "window.";
    globals += global;
    globals += "='";
    globals += js_string_escape(value->get_ref<const std::string&>());
    globals += "';";
  }
  if (const auto numbering = settings.find("numbering"); numbering != settings.end() && *numbering == true) {
    globals += "window.__mdExportNumbering=true;";
  }
  return globals;
}

}  // namespace quelto
