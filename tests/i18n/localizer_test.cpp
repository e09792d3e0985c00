/*
 * Tests how a Localizer picks a text: from the table of the current language, then from that
 * language's fallback table, and at last the key itself. It is built from small hand-written rows,
 * either parsed up front by load_i18n_tables or handed over raw. The language set last decides
 * what tr and dump_json answer, so a check depends on the set_language call before it.
 */
#include "i18n/localizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace quelto {
namespace {

// Small tables with gaps in each language, so that every step of the fallback chain shows.
const std::vector<TableSource> kTrimmedRows = {
    {"zh-CN", R"({"k.all": "全部", "k.zhOnly": "仅中文", "k.noEn": "无英文"})"},
    {"zh-TW", R"({"k.all": "全部·繁"})"},
    {"fr", R"({"k.all": "tout", "k.frOnly": "seulement {what}"})"},
    {"en", R"({"k.all": "all", "k.enOnly": "only {what}", "k.zhOnly": "Chinese only"})"},
};

Localizer trimmed_localizer() {
  auto tables = load_i18n_tables(kTrimmedRows);
  EXPECT_TRUE(tables.has_value());
  return Localizer(std::move(*tables));
}

// Reads the dump back into a table, so comparisons ignore the order and spacing of the JSON text.
StringTable parsed_dump(const Localizer& localizer) {
  return nlohmann::json::parse(localizer.dump_json()).get<StringTable>();
}

TEST(Localizer, BeforeAnyLanguageIsSetOnlyTheChineseTableIsAsked) {
  const Localizer localizer = trimmed_localizer();
  EXPECT_EQ(localizer.current_language(), Language::zh_cn);
  EXPECT_EQ(localizer.tr("k.zhOnly"), "仅中文");
  // English has this key, but the fallback of zh_cn is the Chinese table itself, so the lookup
  // ends with the key.
  EXPECT_EQ(localizer.tr("k.enOnly"), "k.enOnly");
  EXPECT_EQ(parsed_dump(localizer), localizer.table_for_language(Language::zh_cn));
}

TEST(Localizer, LooksUpCurrentThenFallbackThenAnswersTheKey) {
  // The chain is at most two tables long. Under zh_tw, k.zhOnly gives the English "Chinese only",
  // not the zh-CN text, and under fr, k.noEn gives the key although zh-CN has a text for it. Under
  // en the fallback is zh-CN, so the same key is found.
  const struct {
    Language language;
    const char* key;
    const char* expected;
  } cases[] = {
      {Language::fr, "k.all", "tout"},         {Language::fr, "k.enOnly", "only {what}"},
      {Language::fr, "k.noEn", "k.noEn"},      {Language::fr, "missing.key", "missing.key"},
      {Language::zh_tw, "k.all", "全部·繁"},  {Language::zh_tw, "k.zhOnly", "Chinese only"},
      {Language::en, "k.noEn", "无英文"},      {Language::en, "k.frOnly", "k.frOnly"},
      {Language::zh_cn, "k.enOnly", "k.enOnly"},
      // No ja table: English is both its table and its fallback.
      {Language::ja, "k.all", "all"},          {Language::ja, "k.noEn", "k.noEn"},
  };
  Localizer parsed = trimmed_localizer();
  Localizer lazy(kTrimmedRows);  // each table parsed when its language is first asked for
  for (Localizer* localizer : {&parsed, &lazy}) {
    for (const auto& c : cases) {
      localizer->set_language(c.language);
      EXPECT_EQ(localizer->current_language(), c.language);
      EXPECT_EQ(localizer->tr(c.key), c.expected) << lang_code_str(c.language) << " " << c.key;
    }
  }
}

TEST(Localizer, ARowThatIsNotJsonIsAnEmptyTableWhenFirstAskedFor) {
  // The fr row stops after its key. A Localizer built from raw rows treats it as empty and falls
  // through to English, whereas load_i18n_tables reports such a row as an error.
  const std::vector<TableSource> rows = {{"en", R"({"k": "english"})"}, {"fr", R"({"k": )"}};
  Localizer localizer(rows);
  localizer.set_language(Language::fr);
  EXPECT_TRUE(localizer.table_for_language(Language::fr).empty());
  EXPECT_EQ(localizer.tr("k"), "english");
}

TEST(Localizer, FillsPlaceholdersOfTheFallbackText) {
  Localizer localizer = trimmed_localizer();
  // There is no de row, so the English text is found and its {what} filled; without arguments the
  // placeholder stays as written.
  localizer.set_language(Language::de);
  const MessageArg args[] = {{"what", "this"}};
  EXPECT_EQ(localizer.tr("k.enOnly", args), "only this");
  EXPECT_EQ(localizer.tr("k.enOnly"), "only {what}");
}

TEST(Localizer, TablesOfLanguagesAndTheirFallbacks) {
  const Localizer localizer = trimmed_localizer();
  const StringTable& zh_cn = localizer.table_for_language(Language::zh_cn);
  const StringTable& en = localizer.table_for_language(Language::en);
  // Addresses are compared, not contents: a language without a row must hand out the English table
  // object itself.
  EXPECT_EQ(&localizer.table_for_language(Language::ru), &en);
  EXPECT_NE(&localizer.table_for_language(Language::zh_tw), &en);
  EXPECT_EQ(&localizer.fallback_table(Language::zh_cn), &zh_cn);
  EXPECT_EQ(&localizer.fallback_table(Language::en), &zh_cn);
  for (Language language : {Language::zh_tw, Language::ja, Language::fr, Language::de, Language::es, Language::pt,
                            Language::ru}) {
    EXPECT_EQ(&localizer.fallback_table(language), &en) << lang_code_str(language);
  }
}

TEST(Localizer, DumpLaysTheCurrentTableOverItsFallback) {
  Localizer localizer = trimmed_localizer();
  localizer.set_language(Language::en);
  EXPECT_EQ(parsed_dump(localizer), (StringTable{{"k.all", "all"},
                                                 {"k.enOnly", "only {what}"},
                                                 {"k.noEn", "无英文"},
                                                 {"k.zhOnly", "Chinese only"}}));
  // k.noEn drops out here: the dump merges fr with English alone, and the Chinese table that
  // supplied it under en is not in that pair.
  localizer.set_language(Language::fr);
  EXPECT_EQ(parsed_dump(localizer), (StringTable{{"k.all", "tout"},
                                                 {"k.enOnly", "only {what}"},
                                                 {"k.frOnly", "seulement {what}"},
                                                 {"k.zhOnly", "Chinese only"}}));
}

TEST(Localizer, NoTablesAtAllAnswersKeysAndAnEmptyObject) {
  Localizer localizer{ParsedTables{}};
  EXPECT_EQ(localizer.tr("k.all"), "k.all");
  localizer.set_language(Language::fr);
  EXPECT_EQ(localizer.tr("k.all"), "k.all");
  EXPECT_EQ(localizer.dump_json(), "{}");
}

TEST(Localizer, ATableThatIsNotJsonFailsTheLoad) {
  // The en row lacks its closing brace; one bad row fails the whole load even though zh-CN parses.
  const std::vector<TableSource> rows = {{"zh-CN", "{}"}, {"en", R"({"a": "b")"}};
  const auto tables = load_i18n_tables(rows);
  ASSERT_FALSE(tables.has_value());
  EXPECT_EQ(tables.error(), "i18n JSON parse failed");
}

}  // namespace
}  // namespace quelto
