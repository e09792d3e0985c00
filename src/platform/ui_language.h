#pragma once
// The user's interface language as a Windows LANGID, taken on Linux from the locale variables.
#include <cstdint>
#include <string_view>

namespace quelto::platform {

// LANGID of U.S. English, the answer for the "C" and "POSIX" locales and for unknown languages.
inline constexpr std::uint16_t kLangIdEnglishUs = 0x0409;

// The LANGID a POSIX locale name ("zh_TW.UTF-8", "pt_BR", "de_DE@euro") stands for: the primary
// language from the language part; the sub-language from the region for Chinese (TW 1, CN 2, HK 3,
// SG 4, MO 5; PRC without a region), else the default sub-language 1.
std::uint16_t langid_from_locale_name(std::string_view locale_name);

// The LANGID of the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty (U.S. English
// when none is).
std::uint16_t user_default_ui_langid();

}  // namespace quelto::platform
