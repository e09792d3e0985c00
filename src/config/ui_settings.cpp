#include "config/ui_settings.h"

namespace quelto {

std::expected<UiSettings, json::Error> deserialize_ui_settings(std::string_view text) {
  return json::decode_document<UiSettings>(text);
}

nlohmann::json ui_settings_to_value(const UiSettings& settings) {
  // Writing fails only on a text that is not UTF-8; the page then starts from no settings at all.
  return json::to_value(settings).value_or(nlohmann::json::object());
}

}  // namespace quelto
