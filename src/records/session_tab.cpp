/*
 * Reads one tab from JSON text as the record description in the header defines it.
 */
#include "records/session_tab.h"

namespace quelto {

std::expected<SessionTab, json::Error> deserialize_session_tab(std::string_view text) {
  return json::decode_document<SessionTab>(text);
}

}  // namespace quelto
