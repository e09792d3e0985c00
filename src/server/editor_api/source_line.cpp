/*
 * Compares selection and source line by line, both without Markdown marks, and stops at the first
 * match.
 */
#include "server/editor_api/source_line.h"

#include <algorithm>

#include <string>

#include "renderer/html_text.h"

namespace quelto {

std::uint32_t find_source_line(std::string_view source, std::string_view selection) {
  const std::string needle = strip_markdown_marks(selection);
  if (needle.empty()) return 1;
  std::uint32_t number = 1;
  for (std::string_view rest = source; !rest.empty(); ++number) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    const std::string stripped = strip_markdown_marks(line);
    // The empty string is found in every needle, so without the emptiness check the first blank
    // line would match.
    if (stripped.find(needle) != std::string::npos || (!stripped.empty() && needle.find(stripped) != std::string::npos)) {
      return number;
    }
  }
  return 1;
}

}  // namespace quelto
