/*
 * Writes the version as a key and its number into the object the caller has open.
 */
#include "records/version_field.h"

namespace quelto {

void write_version_field(json::Writer& writer, std::uint32_t version) {
  writer.key("version");
  writer.unsigned_integer(version);
}

}  // namespace quelto
