#pragma once
// The `version` member that the compact writers of the state files put into their object.
#include <cstdint>

#include "json/writer.h"

namespace quelto {

void write_version_field(json::Writer& writer, std::uint32_t version);

}  // namespace quelto
