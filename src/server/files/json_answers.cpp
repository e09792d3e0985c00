/*
 * Wraps JSON bodies in responses; error text goes through utf8_lossy first, because dump() throws
 * on invalid UTF-8.
 */
#include "server/files/json_answers.h"

#include "strings/utf8.h"

namespace quelto {

Response json_reply(unsigned status, const nlohmann::json& body) { return Response::json(status, body.dump()); }

Response error_reply(unsigned status, std::string_view error) {
  return json_reply(status, {{"error", utf8_lossy(error)}});
}

}  // namespace quelto
