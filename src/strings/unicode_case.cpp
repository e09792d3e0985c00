/*
 * Lower-cases by way of ICU's UTF-16 string; with the root locale "I" becomes "i" even on a
 * Turkish system.
 */
#include "strings/unicode_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quelto {

std::string unicode_lower(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::string out;
  unicode.toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

}  // namespace quelto
