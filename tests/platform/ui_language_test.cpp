/*
 * Checks how a POSIX locale becomes a Windows language identifier, first by converting names
 * directly and then by choosing which variable supplies the name.
 */
#include "platform/ui_language.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace quelto::platform {
namespace {

using testing::ScopedEnv;

TEST(UiLanguage, LocaleNamesMapToLangIds) {
  // The charset after the dot and the modifier after "@" are ignored, as are letter case and the
  // choice of "-" or "_". An unknown territory falls back to its language, so zh_XX gives 0x0804;
  // an unknown language gives US English, 0x0409.
  const struct {
    const char* locale;
    std::uint16_t langid;
  } cases[] = {
      {"zh_CN.UTF-8", 0x0804}, {"zh_TW.UTF-8", 0x0404}, {"zh_HK", 0x0C04},    {"zh_SG.GB2312", 0x1004},
      {"zh_MO", 0x1404},       {"zh", 0x0804},          {"zh_XX", 0x0804},    {"pt_BR.UTF-8", 0x0416},
      {"de_DE@euro", 0x0407},  {"fr-CA", 0x040C},       {"RU_ru.KOI8-R", 0x0419}, {"it_IT", 0x0410},
      {"ja_JP.eucJP", 0x0411}, {"C", 0x0409},           {"C.UTF-8", 0x0409},  {"POSIX", 0x0409},
      {"", 0x0409},            {"xx_YY", 0x0409},
  };
  for (const auto& c : cases) EXPECT_EQ(langid_from_locale_name(c.locale), c.langid) << c.locale;
}

TEST(UiLanguage, FirstNonEmptyOfLcAllLcMessagesLang) {
  ScopedEnv env{{"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}};
  EXPECT_EQ(user_default_ui_langid(), kLangIdEnglishUs);
  env.set("LANG", "fr_FR.UTF-8");
  EXPECT_EQ(user_default_ui_langid(), 0x040C);
  env.set("LC_MESSAGES", "ja_JP.UTF-8");
  EXPECT_EQ(user_default_ui_langid(), 0x0411);
  // An empty LC_ALL counts as unset, so LC_MESSAGES still decides.
  env.set("LC_ALL", "");
  EXPECT_EQ(user_default_ui_langid(), 0x0411);
  env.set("LC_ALL", "zh_TW.UTF-8");
  EXPECT_EQ(user_default_ui_langid(), 0x0404);
}

}  // namespace
}  // namespace quelto::platform
