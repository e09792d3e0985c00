/*
 * Builds the JSON list of extensions for a page. The installed manifests are filtered by host
 * compatibility and by the recorded state, and those that remain become objects in the order they
 * were given.
 */
#include "extensions/page_ext_list.h"

#include "extensions/ext_state_file.h"
#include "json/json_members.h"

namespace quelto {

namespace {

// The result is an array even when "permissions" or "ui" is missing or of another type; items that
// are not strings are dropped.
nlohmann::json ui_permissions(const nlohmann::json& manifest) {
  nlohmann::json texts = nlohmann::json::array();
  const nlohmann::json ui = json_member_or_null(json_member_or_null(manifest, "permissions"), "ui");
  if (ui.is_array()) {
    for (const nlohmann::json& item : ui) {
      if (item.is_string()) texts.push_back(item);
    }
  }
  return texts;
}

nlohmann::json page_entry(const ExtManifest& ext, const ExtEntry& entry, std::string_view lang_code) {
  std::string script = manifest_str_field(ext, "entry");
  const nlohmann::json activate = json_member_or_null(ext.manifest, "activate");
  return {
      {"id", ext.id},
      {"name", plugin_display_name(ext, lang_code)},
      {"version", plugin_manifest_version(ext)},
      {"entry", script.empty() ? "main.js" : script},
      {"i18n", "i18n.json"},
      {"toolbar", json_member_or_null(activate, "toolbar")},
      {"activate", activate},
      {"permissions", {{"ui", ui_permissions(ext.manifest)}}},
      {"settings", effective_ext_settings(ext, entry)},
      {"canOpen", plugin_can_open(ext)},
  };
}

}  // namespace

std::string page_ext_list_json(const std::vector<ExtManifest>& installed, const ExtState& state,
                               std::string_view lang_code) {
  nlohmann::json list = nlohmann::json::array();
  for (const ExtManifest& ext : installed) {
    const ExtEntry entry = ext_entry_or_default(state, ext.id);
    // An installed extension with no record is judged by the default entry. A non-empty revoked
    // text keeps an extension out even while it is enabled.
    if (!plugin_host_compatible(ext) || !entry.enabled || !entry.revoked.empty()) continue;
    list.push_back(page_entry(ext, entry, lang_code));
  }
  try {
    // The list is printed as one text, so a single unprintable string costs all the extensions,
    // not just its own.
    return list.dump();
  } catch (const nlohmann::json::exception&) {  // a text that is not UTF-8
    return "[]";
  }
}

}  // namespace quelto
