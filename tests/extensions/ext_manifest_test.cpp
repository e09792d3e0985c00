/*
 * Checks the helpers that read an extension's manifest, such as its shown name, settings,
 * permissions and host version, and the version comparison they build on. The tests are tables of
 * small JSON texts that need no files. The common rule is that a value of the wrong type falls
 * back to a default and does not fail.
 */
#include "extensions/ext_manifest.h"

#include <gtest/gtest.h>

#include "update/versions.h"

namespace quelto {
namespace {

// The id "ext" is what a name test expects whenever the manifest has no usable name.
ExtManifest manifest(const char* json) { return {"ext", "/x/ext", nlohmann::json::parse(json)}; }

TEST(ExtManifest, DisplayNamePicksTheLanguageThenEnglishThenChinese) {
  const struct {
    const char* json;
    const char* lang;
    const char* name;
  } cases[] = {
      {R"({"name":"Plain"})", "fr", "Plain"},
      {R"({"name":{"fr":"Nom","en":"Name","zh-CN":"名"}})", "fr", "Nom"},
      {R"({"name":{"en":"Name","zh-CN":"名"}})", "fr", "Name"},
      {R"({"name":{"zh-CN":"名"}})", "fr", "名"},
      {R"({"name":{"fr":3,"en":"Name"}})", "fr", "ext"},  // the first present key decides
      {R"({"name":{"de":"Name"}})", "fr", "ext"},
      {R"({"name":7})", "fr", "ext"},
      {R"({})", "fr", "ext"},
  };
  for (const auto& c : cases) EXPECT_EQ(plugin_display_name(manifest(c.json), c.lang), c.name) << c.json;
}

TEST(ExtManifest, SettingsKeepStoredValuesOfTheDefaultsKind) {
  ExtEntry entry;
  entry.settings = {{"n", 2.5}, {"s", 7}, {"b", true}, {"extra", 1}, {"o", nullptr}};
  const auto ext = manifest(R"({"settings":{"n":{"default":1},"s":{"default":"x"},"b":{"default":false},"o":{}}})");
  // The kind compared is number, text or boolean: 2.5 may replace the whole number 1, but 7 may
  // not replace "x". "extra" is not declared and drops out, and "o" has no default, so it is null.
  EXPECT_EQ(effective_ext_settings(ext, entry),
            nlohmann::json({{"n", 2.5}, {"s", "x"}, {"b", true}, {"o", nullptr}}));
  EXPECT_EQ(effective_ext_settings(manifest(R"({"settings":[1]})"), entry), nlohmann::json::object());
}

TEST(ExtManifest, HostVersionAndPermissions) {
  EXPECT_TRUE(plugin_host_compatible(manifest(R"({})")));
  // Together with the next line this places the host at 2.0.31: an equal minimum passes, the next
  // number does not, and spaces around it are ignored.
  EXPECT_TRUE(plugin_host_compatible(manifest(R"({"minHostVersion":" 2.0.31 "})")));
  EXPECT_FALSE(plugin_host_compatible(manifest(R"({"minHostVersion":"2.0.32"})")));
  EXPECT_TRUE(plugin_can_open(manifest(R"({"permissions":{"open":true}})")));
  EXPECT_FALSE(plugin_can_open(manifest(R"({"permissions":{"open":"true"}})")));
  EXPECT_EQ(manifest_str_field(manifest(R"({"entry":5})"), "entry"), "");
  // The longest id here has 64 characters; the one in the refused list has 65.
  for (const char* id : {"a", "A-b_9", "0123456789012345678901234567890123456789012345678901234567890123"}) {
    EXPECT_TRUE(is_valid_ext_id(id)) << id;
  }
  for (const char* id : {"", "a.b", "a b", "é", "01234567890123456789012345678901234567890123456789012345678901234"}) {
    EXPECT_FALSE(is_valid_ext_id(id)) << id;
  }
}

TEST(Versions, NewerComparesThreeNumbersOnly) {
  const struct {
    const char* current;
    const char* candidate;
    bool newer;
  } cases[] = {
      {"2.0.31", "2.0.32", true},  {"2.0.31", "2.0.31", false}, {"2.0.31", "2.0.9", false},
      {"2.0.31", "2.1", true},     {"2.0.31", " 3 ", true},     {"2.0.31", "2.0.31.9", false},
      {"2.0.31", "x.y.z", false},  {"2.0.31", "", false},       {"", "0.0.1", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_newer_version(c.current, c.candidate), c.newer) << c.candidate;
}

}  // namespace
}  // namespace quelto
