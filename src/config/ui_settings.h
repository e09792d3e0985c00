#pragma once
// UiSettings: the `ui` object of config.json, the page's own preferences. Every named field may be
// empty; keys the record does not know are kept, ordered by key, and written back after the fields.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/ui_setting_keys.h"
#include "json/json.h"

namespace quelto {

struct UiSettings {
#define QUELTO_UI_SETTING_FIELD(key, type, written, patch) std::optional<type> key;
  QUELTO_UI_SETTINGS(QUELTO_UI_SETTING_FIELD)
#undef QUELTO_UI_SETTING_FIELD
  std::vector<std::string> engine_prompt_dismissed;
  json::Object other_keys;  // keys no field names, as read
};

#define QUELTO_UI_WRITTEN_always(field) field
#define QUELTO_UI_WRITTEN_when_set(field) field.written_when_set()
#define QUELTO_UI_SETTING_MEMBER(key, type, written, patch) \
  , QUELTO_UI_WRITTEN_##written(json::optional(#key, &UiSettings::key))

constexpr auto describe(json::Tag<UiSettings>) {
  return json::record<UiSettings>("UiSettings" QUELTO_UI_SETTINGS(QUELTO_UI_SETTING_MEMBER),
                                  json::defaulted("engine_prompt_dismissed", &UiSettings::engine_prompt_dismissed)
                                      .written_when_not_empty())
      .object_only()
      .keeping_unknown_keys(&UiSettings::other_keys);
}

#undef QUELTO_UI_SETTING_MEMBER
#undef QUELTO_UI_WRITTEN_when_set
#undef QUELTO_UI_WRITTEN_always

// Reads a UiSettings from the JSON text of a `ui` object (inside AppConfig it is read as a field).
[[nodiscard]] std::expected<UiSettings, json::Error> deserialize_ui_settings(std::string_view text);

// The record as the JSON object the file holds (same keys and skip rules, other keys after the named
// ones); printed, its keys come out in byte order. An empty object when a text is not valid UTF-8.
nlohmann::json ui_settings_to_value(const UiSettings& settings);

}  // namespace quelto
