/*
 * Exercises the conversions among language codes, numeric language ids and Language values, then
 * the choice that falls back to the system language when no usable code is given.
 */
#include "i18n/language.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace quelto {
namespace {

using testing::ScopedEnv;

TEST(Language, CodesRoundTripAndOnlyExactCodesParse) {
  for (Language language : kAllLanguages) EXPECT_EQ(parse_lang_code(lang_code_str(language)), language);
  EXPECT_EQ(lang_code_str(Language::zh_cn), "zh-CN");
  EXPECT_EQ(lang_code_str(Language::en), "en");
  for (const char* code : {"ZH-CN", "zh", "zh_CN", "zh-cn", "EN", "en-US", "", " en"}) {
    EXPECT_EQ(parse_lang_code(code), std::nullopt) << code;
  }
}

TEST(Language, LangIdsMapToTheNineLanguages) {
  // The low ten bits of an id name the primary language, so 0x0416 and 0x0816 share 0x16 and both
  // give pt. The Chinese rows all share 0x04, so the bits above it decide between zh_cn and zh_tw.
  // 0x0410 and 0x0000 match no other language here and give en.
  const struct {
    std::uint16_t langid;
    Language language;
  } cases[] = {
      {0x0804, Language::zh_cn}, {0x0404, Language::zh_tw}, {0x0C04, Language::zh_tw}, {0x1404, Language::zh_tw},
      {0x1004, Language::zh_cn}, {0x0004, Language::zh_cn}, {0x7C04, Language::zh_cn}, {0x1804, Language::zh_cn},
      {0x0411, Language::ja},    {0x080C, Language::fr},    {0x0807, Language::de},    {0x2C0A, Language::es},
      {0x0416, Language::pt},    {0x0816, Language::pt},    {0x0819, Language::ru},    {0x0409, Language::en},
      {0x0410, Language::en},    {0x0000, Language::en},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(language_for_langid(c.langid), c.language) << std::hex << c.langid;
  }
}

TEST(Language, ResolveFollowsTheSystemUnlessTheCodeParses) {
  // Pins the system answer to ja, so the results below don't depend on the machine's locale.
  ScopedEnv env{{"LC_ALL", "ja_JP.UTF-8"}};
  EXPECT_EQ(system_language(), Language::ja);
  EXPECT_EQ(resolve_language("fr"), Language::fr);
  EXPECT_EQ(resolve_language("ZH-CN"), Language::ja);
  EXPECT_EQ(resolve_language("zh"), Language::ja);
  EXPECT_EQ(resolve_language(std::nullopt), Language::ja);
}

}  // namespace
}  // namespace quelto
