/*
 * Converts between language values, their text codes and Windows LANGIDs, and picks the language
 * to start with. A configured code is tried first; when it is absent or unknown, the platform's
 * LANGID is split into primary and sub-language and mapped, with English as the last resort.
 */
#include "i18n/language.h"

#include "platform/ui_language.h"

namespace quelto {
namespace {

// Indexed by the enum's byte value and paired by position with kAllLanguages, so a new language
// must take the same place in the enum and both arrays.
constexpr std::array<std::string_view, kAllLanguages.size()> kCodes = {
    "zh-CN", "zh-TW", "ja", "fr", "de", "es", "pt", "ru", "en"};

// Primary language identifiers (the low ten bits of a LANGID).
constexpr std::uint16_t kPrimaryChinese = 0x04;
constexpr std::uint16_t kPrimaryGerman = 0x07;
constexpr std::uint16_t kPrimarySpanish = 0x0A;
constexpr std::uint16_t kPrimaryFrench = 0x0C;
constexpr std::uint16_t kPrimaryJapanese = 0x11;
constexpr std::uint16_t kPrimaryPortuguese = 0x16;
constexpr std::uint16_t kPrimaryRussian = 0x19;

// Chinese sub-languages written in traditional characters.
constexpr std::uint16_t kSubTaiwan = 1;
constexpr std::uint16_t kSubHongKong = 3;
constexpr std::uint16_t kSubMacao = 5;

}  // namespace

std::optional<Language> parse_lang_code(std::string_view code) {
  for (std::size_t i = 0; i < kCodes.size(); ++i) {
    if (kCodes[i] == code) return kAllLanguages[i];
  }
  return std::nullopt;
}

std::string_view lang_code_str(Language language) { return kCodes[static_cast<std::size_t>(language)]; }

Language language_for_langid(std::uint16_t langid) {
  // For example 0x0C04 gives primary 0x04 and sub 3, so zh_tw; 0x0407 gives primary 0x07, so
  // German, its sub 1 being ignored.
  const std::uint16_t primary = langid & 0x3FF;
  const std::uint16_t sub = langid >> 10;
  switch (primary) {
    case kPrimaryChinese:
      return sub == kSubTaiwan || sub == kSubHongKong || sub == kSubMacao ? Language::zh_tw : Language::zh_cn;
    case kPrimaryJapanese: return Language::ja;
    case kPrimaryFrench: return Language::fr;
    case kPrimaryGerman: return Language::de;
    case kPrimarySpanish: return Language::es;
    case kPrimaryPortuguese: return Language::pt;
    case kPrimaryRussian: return Language::ru;
    default: return Language::en;
  }
}

Language system_language() { return language_for_langid(platform::user_default_ui_langid()); }

Language resolve_language(std::optional<std::string_view> configured_code) {
  if (configured_code) {
    // An unknown code, such as "EN" in capitals, is treated like a missing one rather than as an
    // error.
    if (auto language = parse_lang_code(*configured_code)) return *language;
  }
  return system_language();
}

}  // namespace quelto
