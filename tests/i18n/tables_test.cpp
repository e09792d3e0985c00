// The language tables shipped in the program, and the process-wide lookup over them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <re2/re2.h>

#include <set>
#include <string>

#include "i18n/i18n.h"

namespace quelto {
namespace {

// The exact size of the English table: adding or dropping a key there means changing this number
// too, and zh-CN must follow with the same key.
constexpr std::size_t kKeyCount = 995;
constexpr std::string_view kKeyOnlyInZhCnAndEn = "settingsPanel.extInstalls";

// Collects the names into a set, so a translation may reorder or repeat placeholders: "{count} of
// {count}" gives just count.
std::set<std::string> placeholder_names(const std::string& text) {
  static const RE2 placeholder(R"(\{(\w+)\})");
  std::set<std::string> names;
  // FindAndConsume moves rest past each match, which is what ends the loop.
  re2::StringPiece rest(text);
  std::string name;
  while (RE2::FindAndConsume(&rest, placeholder, &name)) names.insert(name);
  return names;
}

std::set<std::string> keys_of(const StringTable& table) {
  std::set<std::string> keys;
  for (const auto& entry : table) keys.insert(entry.first);
  return keys;
}

const ParsedTables& embedded_tables() {
  // Parsed once, on the first call, and shared by the tests as const; a test that needs a
  // Localizer copies it.
  static const ParsedTables tables = *load_i18n_tables(embedded_table_sources());
  return tables;
}

TEST(EmbeddedTables, AreFlatObjectsOfTexts) {
  const auto rows = embedded_table_sources();
  ASSERT_EQ(rows.size(), kAllLanguages.size());
  for (const TableSource& row : rows) {
    // With exceptions off, bad JSON comes back as a discarded value, which the is_object check
    // turns into a failure naming the row.
    const auto json = nlohmann::json::parse(row.json_text, nullptr, false);
    ASSERT_TRUE(json.is_object()) << row.code;
    for (const auto& [key, text] : json.items()) {
      EXPECT_TRUE(text.is_string()) << row.code << " " << key;
      EXPECT_NE(text, "") << row.code << " " << key;
    }
  }
}

TEST(EmbeddedTables, EnglishAndSimplifiedChineseCarryEveryKey) {
  const StringTable& en = embedded_tables().at("en");
  const StringTable& zh_cn = embedded_tables().at("zh-CN");
  EXPECT_EQ(en.size(), kKeyCount);
  EXPECT_EQ(keys_of(zh_cn), keys_of(en));
  EXPECT_TRUE(en.contains(kKeyOnlyInZhCnAndEn));
}

TEST(EmbeddedTables, TranslationsKeepTheEnglishKeysAndPlaceholders) {
  const StringTable& en = embedded_tables().at("en");
  for (const auto& [code, table] : embedded_tables()) {
    const bool may_hold_every_key = code == "zh-CN" || code == "en";
    EXPECT_TRUE(may_hold_every_key || !table.contains(kKeyOnlyInZhCnAndEn)) << code;
    for (const auto& [key, text] : table) {
      const auto english = en.find(key);
      if (english == en.end()) {
        ADD_FAILURE() << code << " has a key that English lacks: " << key;
        // Without this, the comparison below would dereference end().
        continue;
      }
      EXPECT_EQ(placeholder_names(text), placeholder_names(english->second)) << code << " " << key;
    }
  }
}

TEST(EmbeddedTables, EveryKeyResolvesInEveryLanguage) {
  Localizer localizer{ParsedTables(embedded_tables())};
  for (Language language : kAllLanguages) {
    localizer.set_language(language);
    for (const auto& [key, english] : embedded_tables().at("en")) {
      // tr answers the key itself when no table it asks has a text, so an answer equal to the key
      // means a failed lookup.
      EXPECT_NE(localizer.tr(key), key) << lang_code_str(language);
    }
  }
}

TEST(EmbeddedTables, BeforeAnyLanguageIsSetTheDumpIsTheChineseTable) {
  const Localizer localizer{ParsedTables(embedded_tables())};
  EXPECT_EQ(lang_code_str(localizer.current_language()), "zh-CN");
  EXPECT_EQ(nlohmann::json::parse(localizer.dump_json()).get<StringTable>(), embedded_tables().at("zh-CN"));
}

TEST(ProcessMessages, LookUpInTheCurrentLanguage) {
  // The language is shared by the whole process, so it is remembered here and put back on the last
  // line. EXPECT checks don't leave the test, so a mismatch still reaches that line.
  const Language before = current_language();
  set_language(Language::en);
  EXPECT_EQ(current_lang_code(), "en");
  EXPECT_EQ(tr_plain("tabs.newTab"), "New Tab");
  EXPECT_EQ(tr("cli.fileLabel", {{"path", "C:\\docs\\a.md"}}), "   File: C:\\docs\\a.md");
  EXPECT_EQ(tr("serverMsg.saveConfigFailed", {{"msg", "disk full"}}), "Failed to save config: disk full");
  EXPECT_EQ(tr_plain("no.such.key"), "no.such.key");

  set_language(Language::fr);
  // The fr table lacks this key, so the English text is used and its {count} filled.
  EXPECT_EQ(tr(kKeyOnlyInZhCnAndEn, {{"count", "3"}}), "3 installs");
  const auto dump = nlohmann::json::parse(i18n_dump_json()).get<StringTable>();
  // The dump has the full English key set, since a key missing from fr comes from the fallback.
  EXPECT_EQ(keys_of(dump), keys_of(table_for_language(Language::en)));

  set_language(Language::zh_cn);
  EXPECT_EQ(tr("serverMsg.saveConfigFailed", {{"msg", "x"}}), "保存配置失败: x");
  set_language(before);
}

}  // namespace
}  // namespace quelto
