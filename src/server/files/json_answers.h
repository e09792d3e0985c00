#pragma once
// The answers of the document and folder routes: JSON objects with their keys in byte order, and
// failures as {"error": text}.
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/http_types.h"

namespace quelto {

Response json_reply(unsigned status, const nlohmann::json& body);
Response error_reply(unsigned status, std::string_view error);

}  // namespace quelto
