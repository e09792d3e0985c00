/*
 * Renders an Error as one line; an empty path drops the leading "path: " part.
 */
#include "json/error.h"

#include <fmt/format.h>

namespace quelto::json {

std::string Error::text() const {
  if (path.empty()) return fmt::format("{} at line {} column {}", message, line, column);
  return fmt::format("{}: {} at line {} column {}", path, message, line, column);
}

}  // namespace quelto::json
