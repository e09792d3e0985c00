/*
 * Builds the result from kept runs and replacements, searching only the original text, so a
 * replacement that itself contains `from` is not replaced again.
 */
#include "strings/replace.h"

namespace quelto {

std::string replaced_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size() + (to.size() > from.size() ? 64 : 0));
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    out.append(text, start, at - start);
    out += to;
    start = at + from.size();
  }
  out.append(text, start);
  return out;
}

}  // namespace quelto
