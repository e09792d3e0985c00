/*
 * Reads the extension entries on their own and writes the whole state, both through the record
 * descriptions in the header, so a field described there reaches the reader and both writers.
 */
#include "records/ext_state.h"

namespace quelto {

std::expected<ExtEntries, json::Error> deserialize_ext_entry(std::string_view text) {
  return json::decode_document<ExtEntries>(text);
}

std::expected<std::string, std::string> ext_state_to_json_pretty(const ExtState& state) {
  return json::to_json_pretty(state);
}

std::expected<std::string, std::string> ext_state_to_json(const ExtState& state) {
  return json::to_json_compact(state);
}

}  // namespace quelto
