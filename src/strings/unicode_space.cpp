#include "strings/unicode_space.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quelto {
namespace {

// The ASCII characters with the White_Space property: tab to carriage return, and space. Lines are
// almost all ASCII at both ends, so this spares the property lookup on the hot line passes.
bool is_ascii_space(unsigned char c) { return (c >= '\t' && c <= '\r') || c == ' '; }

}  // namespace

std::size_t leading_space_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto first = static_cast<unsigned char>(text[0]);
  if (first < 0x80) return is_ascii_space(first) ? 1 : 0;
  int32_t next = 0;
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), next, static_cast<int32_t>(text.size()), c);
  return c >= 0 && u_isUWhiteSpace(c) ? static_cast<std::size_t>(next) : 0;
}

std::string_view trim_start_unicode(std::string_view text) {
  while (const std::size_t n = leading_space_length(text)) text.remove_prefix(n);
  return text;
}

std::string_view trim_end_unicode(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t end = static_cast<int32_t>(text.size());
  while (end > 0) {
    if (bytes[end - 1] < 0x80) {
      if (!is_ascii_space(bytes[end - 1])) break;
      --end;
      continue;
    }
    int32_t previous = end;
    UChar32 c = 0;
    U8_PREV(bytes, 0, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(0, static_cast<std::size_t>(end));
}

std::string_view trim_unicode(std::string_view text) { return trim_end_unicode(trim_start_unicode(text)); }

}  // namespace quelto
