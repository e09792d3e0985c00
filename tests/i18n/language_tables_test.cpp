// Checks the translated string tables against the English one: same keys, same placeholders, no
// English left behind. The tables are data, so these tests are the only thing that catches a key
// dropped in a rewrite or a "{path}" that a translator turned into "{chemin}".
#include "embedded_assets.h"
#include "i18n/i18n.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {
namespace {

// Only the zh-CN and en tables carry it; the other languages show the English text.
constexpr std::string_view kEnglishOnlyKey = "settingsPanel.extInstalls";

const std::vector<std::string> kTranslatedCodes = {"zh-TW", "ja", "fr", "de", "es", "pt", "ru"};

struct FlatTable {
  std::map<std::string, std::string> texts;
  std::vector<std::string> problems;  // duplicate keys, nesting, values that are not strings
};

// Reads a table as a flat object of strings and reports everything else, including a repeated key,
// which a parser into a map would silently resolve to its last text.
class FlatTableReader : public nlohmann::json::json_sax_t {
 public:
  explicit FlatTableReader(FlatTable& table) : table_(table) {}

  bool key(string_t& name) override {
    if (table_.texts.contains(name)) table_.problems.push_back("duplicate key " + name);
    key_ = name;
    return true;
  }
  bool string(string_t& text) override {
    if (depth_ == 1) table_.texts[key_] = text;
    else table_.problems.push_back("string outside the top-level object");
    return true;
  }
  bool start_object(std::size_t) override {
    if (++depth_ > 1) table_.problems.push_back("nested object under " + key_);
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool null() override { return other_value(); }
  bool boolean(bool) override { return other_value(); }
  bool number_integer(number_integer_t) override { return other_value(); }
  bool number_unsigned(number_unsigned_t) override { return other_value(); }
  bool number_float(number_float_t, const string_t&) override { return other_value(); }
  bool binary(binary_t&) override { return other_value(); }
  bool start_array(std::size_t) override { return other_value(); }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
    table_.problems.push_back("parse error at byte " + std::to_string(position) + ": " + e.what());
    return false;
  }

 private:
  bool other_value() {
    table_.problems.push_back("value of " + key_ + " is not a string");
    return true;
  }

  FlatTable& table_;
  std::string key_;
  int depth_ = 0;
};

FlatTable read_table(const std::string& code) {
  FlatTable table;
  const auto source = find_embedded_asset("i18n/" + code + ".json");
  if (!source) {
    table.problems.push_back("no embedded table i18n/" + code + ".json");
    return table;
  }
  FlatTableReader reader(table);
  nlohmann::json::sax_parse(*source, &reader);
  return table;
}

// Every "{name}" in the text, in order; a brace pair around anything but letters is ordinary text.
std::vector<std::string> placeholders(std::string_view text) {
  std::vector<std::string> found;
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    const auto close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    const auto name = text.substr(open + 1, close - open - 1);
    if (!name.empty() && std::ranges::all_of(name, [](unsigned char c) { return std::isalpha(c) != 0; }))
      found.emplace_back(text.substr(open, close - open + 1));
  }
  std::ranges::sort(found);
  return found;
}

// Texts a translation keeps as they are in English: names of products and colour schemes, a code
// sample, and words that a language really uses unchanged. Anything else equal to the English text
// is a key that nobody translated.
const std::set<std::string> kKeptEverywhere = {
    "Markdown", "GitHub", "GitHub Dark", "Dracula", "One Dark", "Tokyo Night", "Nord", "Catppuccin",
    "const answer = 42; // 0O 1lI",
};
const std::map<std::string, std::set<std::string>> kKeptByLanguage = {
    {"zh-TW", {}},
    {"ja", {"OK"}},
    {"fr",
     {"OK", "Images (*.ico; *.png; *.jpg; *.bmp)", "Extensions", "Image", "Important", "Orange", "Cyan", "Code",
      "Document", "Suggestion", "Glacier", "Violet"}},
    {"de", {"OK", "Name", "Link", "Links", "Orange", "Code", "Text", "Feedback", "Problem", "Neon"}},
    {"es", {"General", "Editorial"}},
    {"pt", {"OK", "Link", "Links", "Neon", "Editorial"}},
    {"ru", {"quelto Pro"}},
};

bool may_stay_english(const std::string& code, const std::string& text) {
  if (kKeptEverywhere.contains(text) || kKeptByLanguage.at(code).contains(text)) return true;
  // Nothing to translate: placeholders, numbers and punctuation only.
  std::string rest = text;
  for (const auto& name : placeholders(text)) {
    for (auto at = rest.find(name); at != std::string::npos; at = rest.find(name)) rest.erase(at, name.size());
  }
  return std::ranges::none_of(rest, [](unsigned char c) { return std::isalpha(c) != 0; });
}

const FlatTable& english() {
  static const FlatTable table = read_table("en");
  return table;
}

class TranslatedTable : public ::testing::TestWithParam<std::string> {};

TEST_P(TranslatedTable, IsAFlatObjectOfStringsWithoutRepeatedKeys) {
  const auto table = read_table(GetParam());
  EXPECT_TRUE(table.problems.empty()) << ::testing::PrintToString(table.problems);
  EXPECT_FALSE(table.texts.empty());
}

TEST_P(TranslatedTable, HasExactlyTheEnglishKeysButTheEnglishOnlyOne) {
  ASSERT_TRUE(english().texts.contains(std::string(kEnglishOnlyKey)));
  const auto table = read_table(GetParam());
  std::vector<std::string> missing;
  std::vector<std::string> extra;
  for (const auto& [key, text] : english().texts) {
    if (key != kEnglishOnlyKey && !table.texts.contains(key)) missing.push_back(key);
  }
  for (const auto& [key, text] : table.texts) {
    if (key == kEnglishOnlyKey || !english().texts.contains(key)) extra.push_back(key);
  }
  EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
  EXPECT_TRUE(extra.empty()) << "extra: " << ::testing::PrintToString(extra);
}

TEST_P(TranslatedTable, EveryTextIsTranslatedAndKeepsTheEnglishPlaceholders) {
  const auto& code = GetParam();
  const auto table = read_table(code);
  for (const auto& [key, text] : table.texts) {
    const auto en = english().texts.find(key);
    if (en == english().texts.end()) continue;  // reported by the key test
    EXPECT_FALSE(text.empty()) << key;
    EXPECT_EQ(placeholders(text), placeholders(en->second)) << key << ": " << text;
    if (text == en->second) {
      EXPECT_TRUE(may_stay_english(code, text)) << key << " is still English: " << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedTable, ::testing::ValuesIn(kTranslatedCodes),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

// Simplified-only characters; each has a distinct Traditional form that a Taiwan table must use.
constexpr std::string_view kSimplifiedOnly[] = {"设", "们", "这", "个", "为", "时", "间", "开", "关", "页", "签",
                                                "编", "辑", "载", "删", "选", "项", "认", "复", "贴", "错",
                                                "误", "键", "显", "图", "标", "导", "输", "数", "据", "览"};

TEST(TraditionalChineseTable, UsesNoSimplifiedCharacters) {
  const auto table = read_table("zh-TW");
  for (const auto& [key, text] : table.texts) {
    for (const auto ch : kSimplifiedOnly) EXPECT_EQ(text.find(ch), std::string::npos) << key << ": " << text;
  }
}

}  // namespace

// A key that a translated table lacks shows in English, both through lookups and in the page's
// table; the rest of the language stays translated.
TEST(TrimmedTable, AKeyMissingFromATranslationFallsBackToEnglish) {
  const std::string kKey = "serverMsg.saveConfigFailed";
  const MessageArg args[] = {{"msg", "disk full"}};
  const ParsedTables full = *load_i18n_tables(embedded_table_sources());
  for (const auto& code : kTranslatedCodes) {
    ParsedTables trimmed = full;
    ASSERT_EQ(trimmed.at(code).erase(kKey), 1u) << code;
    Localizer localizer{std::move(trimmed)};
    localizer.set_language(*parse_lang_code(code));

    EXPECT_EQ(localizer.tr(kKey, args), "Failed to save config: disk full") << code;
    EXPECT_EQ(nlohmann::json::parse(localizer.dump_json()).at(kKey), "Failed to save config: {msg}") << code;
    EXPECT_EQ(localizer.tr("tabs.newTab"), full.at(code).at("tabs.newTab")) << code;
  }
}

TEST(TrimmedTable, AKeyMissingFromEnglishFallsBackToSimplifiedChinese) {
  const std::string kKey = "tabs.newTab";
  ParsedTables trimmed = *load_i18n_tables(embedded_table_sources());
  const std::string chinese = trimmed.at("zh-CN").at(kKey);
  ASSERT_EQ(trimmed.at("en").erase(kKey), 1u);
  Localizer localizer{std::move(trimmed)};
  localizer.set_language(Language::en);

  EXPECT_EQ(localizer.tr(kKey), chinese);
}

}  // namespace quelto
