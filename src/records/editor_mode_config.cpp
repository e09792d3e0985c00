/*
 * Reads the editor settings from JSON text as the record description in the header defines them.
 */
#include "records/editor_mode_config.h"

namespace quelto {

std::expected<EditorModeConfig, json::Error> deserialize_editor_mode_config(std::string_view text) {
  return json::decode_document<EditorModeConfig>(text);
}

}  // namespace quelto
