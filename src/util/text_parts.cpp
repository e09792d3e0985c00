/*
 * Encodes the separator as UTF-8, cuts the text at each match and keeps the trimmed parts that are
 * not empty.
 */
#include "util/text_parts.h"

#include "strings/unicode_space.h"
#include "strings/utf8.h"

namespace quelto {

std::vector<std::string> nonempty_trimmed_parts(std::string_view text, char32_t separator) {
  std::string cut;
  if (separator <= 0x10FFFF && (separator < 0xD800 || separator > 0xDFFF)) append_utf8(cut, separator);
  std::vector<std::string> parts;
  const auto keep = [&](std::string_view part) {
    if (const auto trimmed = trim_unicode(part); !trimmed.empty()) parts.emplace_back(trimmed);
  };
  // A surrogate or out-of-range separator leaves nothing to search for; an empty match would loop
  // forever below.
  if (cut.empty()) {
    keep(text);
    return parts;
  }
  for (std::size_t at = text.find(cut); at != std::string_view::npos; at = text.find(cut)) {
    keep(text.substr(0, at));
    text.remove_prefix(at + cut.size());
  }
  keep(text);
  return parts;
}

}  // namespace quelto
