#include "server/request_bodies.h"

namespace quelto {

const BodyCodec* body_codec_for(std::string_view) { return nullptr; }

}  // namespace quelto
