#pragma once
// The nine interface languages, their codes, and how the system's own UI language maps onto them.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quelto {

enum class Language : std::uint8_t { zh_cn = 0, zh_tw, ja, fr, de, es, pt, ru, en };

// In the order of their byte values, which is also the order of the embedded tables.
inline constexpr std::array<Language, 9> kAllLanguages = {
    Language::zh_cn, Language::zh_tw, Language::ja, Language::fr, Language::de,
    Language::es,    Language::pt,    Language::ru, Language::en};

// Exact, case-sensitive match with one of the nine codes ("zh-CN", "zh-TW", "ja", ... "en").
std::optional<Language> parse_lang_code(std::string_view code);
std::string_view lang_code_str(Language language);

// The language a Windows LANGID stands for: Chinese of Taiwan, Hong Kong and Macao is zh-TW, every
// other Chinese zh-CN; Japanese, French, German, Spanish, Portuguese and Russian whatever the region;
// anything else English.
Language language_for_langid(std::uint16_t langid);

// The language of the user's interface, as the platform reports it.
Language system_language();

// The configured code when it names one of the nine languages, else the system's language.
Language resolve_language(std::optional<std::string_view> configured_code);

}  // namespace quelto
