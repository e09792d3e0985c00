#pragma once
// The JSON answers of the settings routes, built member by member (members in byte order of keys).
#include <nlohmann/json.hpp>

#include "server/http_types.h"

namespace quelto {

// Texts from the system (paths, error messages) may not be UTF-8: such bytes are replaced.
inline Response json_answer(unsigned status, const nlohmann::json& body) {
  return Response::json(status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace quelto
