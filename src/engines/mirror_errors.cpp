/*
 * Gathers mirror failures into one text, with separators only between entries.
 */
#include "engines/mirror_errors.h"

namespace quelto {

void MirrorErrors::add(std::string_view url, std::string_view error) {
  if (!joined_.empty()) joined_ += "；";
  joined_.append(url).append(": ").append(error);
}

}  // namespace quelto
