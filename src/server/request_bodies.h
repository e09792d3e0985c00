#pragma once
// Which request record each JSON-body route decodes. One path always takes the same record, on every
// router that has it.
#include <string_view>

#include "server/request_body.h"

namespace quelto {

// The codec of a POST route's body, or null for a route that takes no JSON body.
const BodyCodec* body_codec_for(std::string_view path);

}  // namespace quelto
