/*
 * Decodes three parts of the library file, each from its own text, so an error in one is returned
 * for that part alone.
 */
#include "records/library_entries.h"

namespace quelto {

// FavoriteEntry initialises its `kind` with this, so a change here also changes newly made
// entries.
std::string default_favorite_kind() { return "file"; }

std::expected<std::vector<HistoryEntry>, json::Error> deserialize_history_entry(std::string_view text) {
  return json::decode_document<std::vector<HistoryEntry>>(text);
}

std::expected<std::vector<FavoriteEntry>, json::Error> deserialize_favorite_entry(std::string_view text) {
  return json::decode_document<std::vector<FavoriteEntry>>(text);
}

std::expected<Positions, json::Error> deserialize_position(std::string_view text) {
  return json::decode_document<Positions>(text);
}

}  // namespace quelto
