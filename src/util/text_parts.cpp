#include "util/text_parts.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quelto {
namespace {

std::string encode_utf8(char32_t c) {
  char bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(bytes, length, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
  return error ? std::string() : std::string(bytes, static_cast<std::size_t>(length));
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto size = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < size) {
    int32_t next = begin;
    UChar32 c = 0;
    U8_NEXT(bytes, next, size, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  int32_t end = size;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c = 0;
    U8_PREV(bytes, begin, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::vector<std::string> nonempty_trimmed_parts(std::string_view text, char32_t separator) {
  const std::string cut = encode_utf8(separator);
  std::vector<std::string> parts;
  const auto keep = [&](std::string_view part) {
    if (const auto trimmed = trim_unicode_whitespace(part); !trimmed.empty()) parts.emplace_back(trimmed);
  };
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
