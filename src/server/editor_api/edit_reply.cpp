/*
 * Builds the one JSON shape in which the editing routes report a failure.
 */
#include "server/editor_api/edit_reply.h"

#include "server/settings/settings_reply.h"

namespace quelto {

Response edit_failure(unsigned status, const std::string& error) {
  return json_answer(status, {{"error", error}, {"ok", false}});
}

}  // namespace quelto
