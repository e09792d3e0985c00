#pragma once
// Answers for files we serve as they are (images, style sheets): never run as a page (the server adds
// "nosniff" to every answer).
#include <string>
#include <string_view>

#include "server/http_types.h"

namespace quelto {

Response asset_response(std::string_view content_type, std::string body);

}  // namespace quelto
