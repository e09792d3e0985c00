/*
 * Maps a locale name from the environment to a numeric language identifier through two constant
 * lookup tables. The first non-empty variable is cut into language and region, both lowercased,
 * looked up and packed into one number. Nothing is cached, so each call reads the environment
 * again.
 */
#include "platform/ui_language.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "platform/environment.h"
#include "strings/ascii.h"

namespace quelto::platform {
namespace {

constexpr std::uint16_t kPrimaryChinese = 0x04;
constexpr std::uint16_t kSubDefault = 1;
constexpr std::uint16_t kSubChinesePrc = 2;

// ISO 639-1 codes and their primary language identifiers.
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 45> kPrimaryLanguages = {{
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E},
    {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14},
    {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B},
    {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22},
    {"be", 0x23}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A},
    {"hy", 0x2B}, {"hi", 0x39}, {"ms", 0x3E},
}};

constexpr std::array<std::pair<std::string_view, std::uint16_t>, 5> kChineseRegions = {{
    {"tw", 1}, {"cn", 2}, {"hk", 3}, {"sg", 4}, {"mo", 5},
}};

// Compares exactly, so callers must lowercase the code first; an empty code matches no entry.
template <std::size_t N>
std::optional<std::uint16_t> find_code(const std::array<std::pair<std::string_view, std::uint16_t>, N>& table,
                                       std::string_view code) {
  for (const auto& [name, value] : table) {
    if (name == code) return value;
  }
  return std::nullopt;
}

// The primary language sits in the low 10 bits and the sub-language above them: zh_TW gives 1 <<
// 10 | 0x04 = 0x0404.
std::uint16_t make_langid(std::uint16_t primary, std::uint16_t sub) {
  return static_cast<std::uint16_t>(sub << 10 | primary);
}

}  // namespace

std::uint16_t langid_from_locale_name(std::string_view locale_name) {
  // "language[_region][.codeset][@modifier]"; codeset and modifier say nothing about the language.
  const std::string_view name = locale_name.substr(0, locale_name.find_first_of(".@"));
  const std::size_t separator = name.find_first_of("_-");
  const std::string language = ascii_lower(name.substr(0, separator));
  // Without a separator, npos + 1 would wrap to 0 and take the whole name as the region.
  const std::string region = separator == std::string_view::npos ? std::string() : ascii_lower(name.substr(separator + 1));

  const auto primary = find_code(kPrimaryLanguages, language);
  if (!primary) return kLangIdEnglishUs;
  // The region counts only for Chinese, so pt_BR and pt_PT both give 0x0416.
  if (*primary != kPrimaryChinese) return make_langid(*primary, kSubDefault);
  return make_langid(*primary, find_code(kChineseRegions, region).value_or(kSubChinesePrc));
}

std::uint16_t user_default_ui_langid() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // The first non-empty value decides even if its language is unknown: LC_ALL=C gives English
    // despite LANG=de_DE.
    if (auto value = env_value(variable); value && !value->empty()) return langid_from_locale_name(*value);
  }
  return kLangIdEnglishUs;
}

}  // namespace quelto::platform
