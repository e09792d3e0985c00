/*
 * Follows font names from raw registry value names to the finished list. families_in_value_name
 * splits one value name, list_installed_fonts gathers a hive, order_font_list sorts the names, and
 * installed_fonts gives the ordered list for the process. The hives are faked through environment
 * variables, so the platform variable must be set before a hive is read.
 */
#include "fonts/installed_fonts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace quelto {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// An empty families list means that the value name yields no font at all.
struct ValueNameCase {
  const char* value_name;
  std::vector<std::string> families;
};

TEST(FamiliesInValueName, DropsTheFormatSuffixAndSplitsAtAmpersands) {
  const ValueNameCase cases[] = {
      {"Arial (TrueType)", {"Arial"}},
      {"Segoe UI Emoji", {"Segoe UI Emoji"}},
      {"MS Gothic & MS UI Gothic & MS PGothic (TrueType)", {"MS Gothic", "MS UI Gothic", "MS PGothic"}},
      {"  Cambria&Cambria Math  (TrueType)", {"Cambria", "Cambria Math"}},
      {"& (TrueType)", {}},
      {"Font (Bold) (OpenType)", {"Font"}},
      {"Name(NoSpace)", {"Name(NoSpace)"}},
      {"", {}},
  };
  for (const auto& [value_name, families] : cases) {
    EXPECT_EQ(families_in_value_name(value_name), families) << value_name;
  }
}

TEST(ListInstalledFonts, ReadsOneHiveWithoutDuplicates) {
  // Each line of a hive variable is one value name. Arial occurs in two of them and must come out
  // once; the lone ampersand adds nothing.
  const testing::ScopedEnv env{
      {"QUELTO_PLATFORM", "fake"},
      {"QUELTO_FAKE_FONTS_HKCU", "Arial (TrueType)\nArial & Arial Black (TrueType)\n& (TrueType)"},
      {"QUELTO_FAKE_FONTS_HKLM", "Calibri (TrueType)"},
  };
  EXPECT_THAT(list_installed_fonts(platform::FontHive::current_user), UnorderedElementsAre("Arial", "Arial Black"));
  EXPECT_THAT(list_installed_fonts(platform::FontHive::local_machine), ElementsAre("Calibri"));
}

TEST(ListInstalledFonts, AHiveThatCannotBeReadIsEmpty) {
  // With nullopt in place of a text the fake hive counts as unreadable, and the caller gets an
  // empty list, not an error.
  const testing::ScopedEnv env{{"QUELTO_PLATFORM", "fake"}, {"QUELTO_FAKE_FONTS_HKCU", std::nullopt}};
  EXPECT_THAT(list_installed_fonts(platform::FontHive::current_user), IsEmpty());
}

TEST(OrderFontList, PreferredFamiliesFirstThenCaseInsensitive) {
  // Preferred names follow their own fixed order, not the input's: in the second call SimHei is
  // passed before Microsoft YaHei but comes out after it.
  EXPECT_THAT(order_font_list({"calibri", "微软雅黑", "Arial", "SimSun"}),
              ElementsAre("微软雅黑", "SimSun", "Arial", "calibri"));
  // Preferred membership is exact: lower-case simsun is an ordinary name.
  EXPECT_THAT(order_font_list({"simsun", "Tahoma", "SimHei", "Microsoft YaHei", "arial"}),
              ElementsAre("Microsoft YaHei", "SimHei", "arial", "simsun", "Tahoma"));
}

TEST(OrderFontList, DropsDuplicatesAndKeepsByteOrderAmongEqualLowerCase) {
  // The three spellings tie in lower case, so bytes decide: "AR" sorts before "Ar", and "Ar"
  // before "ar". The repeated "Arial" is dropped.
  EXPECT_THAT(order_font_list({"Arial", "arial", "ARIAL", "Arial", "Bahnschrift"}),
              ElementsAre("ARIAL", "Arial", "arial", "Bahnschrift"));
}

TEST(OrderFontList, LowerCasesBeyondAscii) {
  // By bytes, and with ASCII-only lower-casing, "Ωb" comes first; full lower-casing compares ωb with ωa.
  EXPECT_THAT(order_font_list({"Ωb", "ωa", "Zeta"}), ElementsAre("Zeta", "ωa", "Ωb"));
}

TEST(InstalledFonts, IsReadOnceForTheProcess) {
  // The lambda ends the first environment before the next one is set, and first is a copy of its
  // own that later calls cannot change.
  const std::vector<std::string> first = [] {
    const testing::ScopedEnv env{{"QUELTO_PLATFORM", "fake"},
                                 {"QUELTO_FAKE_FONTS_HKCU", "Arial (TrueType)"},
                                 {"QUELTO_FAKE_FONTS_HKLM", "Arial (TrueType)\nSimSun (TrueType)"}};
    return installed_fonts();
  }();
  // The only test of the process-wide list, so its first call is the one above.
  EXPECT_THAT(first, ElementsAre("SimSun", "Arial"));
  // A second read of the hives would now bring in Tahoma, so an equal result shows that the list
  // was kept.
  const testing::ScopedEnv changed{{"QUELTO_FAKE_FONTS_HKCU", "Tahoma (TrueType)"}};
  EXPECT_EQ(installed_fonts(), first);
}

}  // namespace
}  // namespace quelto
