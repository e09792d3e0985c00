/*
 * Checks how the user's style sheet is read, written and first created, and what the built-in
 * template contains. The file tests share a fixture that gives each test its own user folders, and
 * they compare the functions' results with what is really on disk. The template tests need no
 * files: they pick a text by language code or by the current language, then take the text apart to
 * show that it is all comments and lists the expected defaults.
 */
#include "custom_css/custom_css.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "config/paths.h"
#include "custom_css/template.h"
#include "i18n/i18n.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

// Members are initialized in the order they are declared, so the temporary folders are in place
// before the sheet's path is worked out. Swapping them could point the tests at the real user's
// sheet.
class CustomCss : public ::testing::Test {
 protected:
  testing::TempUserFolders folders;
  std::filesystem::path sheet = custom_css_path();
};

TEST_F(CustomCss, ReadsOnlyAReadableUtf8Sheet) {
  EXPECT_EQ(read_custom_css(), std::nullopt);
  testing::write_file(sheet, "body { color: red; } /* \xE4\xB8\xAD */");
  EXPECT_EQ(read_custom_css(), "body { color: red; } /* \xE4\xB8\xAD */");
  // 0xCB opens a two-byte UTF-8 sequence, but 0xCE cannot continue it, so the whole sheet is
  // refused rather than repaired.
  testing::write_file(sheet, "body { font-family: \xCB\xCE\xCC\xE5; }");
  EXPECT_EQ(read_custom_css(), std::nullopt);
  std::filesystem::remove(sheet);
  // A folder in the sheet's place reads as no sheet, just like a missing file.
  std::filesystem::create_directories(sheet);
  EXPECT_EQ(read_custom_css(), std::nullopt);
}

TEST_F(CustomCss, WriteCreatesTheFolderAndReplacesTheSheetWhole) {
  ASSERT_TRUE(write_custom_css("a { color: blue; }").has_value());
  EXPECT_EQ(testing::read_file(sheet), "a { color: blue; }");
  // Empty text leaves an empty file; it does not delete the sheet.
  ASSERT_TRUE(write_custom_css("").has_value());
  EXPECT_TRUE(std::filesystem::exists(sheet));
  EXPECT_EQ(testing::read_file(sheet), "");
  // A single entry in the folder means that no temporary file was left beside the sheet.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sheet.parent_path()), {}), 1);
}

TEST_F(CustomCss, WriteFailureIsReportedAndLeavesNoTemporaryFile) {
  // The folder at the sheet's path is not empty, so a file cannot simply be renamed over it.
  std::filesystem::create_directories(sheet / "inside");
  const auto written = write_custom_css("lost");
  ASSERT_FALSE(written.has_value());
  EXPECT_FALSE(written.error().empty());
  EXPECT_TRUE(std::filesystem::is_directory(sheet / "inside"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sheet.parent_path()), {}), 1);
}

TEST_F(CustomCss, CreatesFromTheTemplateOnlyWhenNothingIsThere) {
  ASSERT_TRUE(create_custom_css_if_missing("/* template */").has_value());
  EXPECT_EQ(testing::read_file(sheet), "/* template */");
  // An empty sheet still counts as present, so the second call must succeed without filling it.
  testing::write_file(sheet, "");
  ASSERT_TRUE(create_custom_css_if_missing("/* template */").has_value());
  EXPECT_EQ(testing::read_file(sheet), "");
}

// What is left once every /* */ comment is removed; nothing when a comment is left open.
std::optional<std::string> outside_comments(std::string_view css) {
  std::string rest;
  while (!css.empty()) {
    const std::size_t open = css.find("/*");
    rest += css.substr(0, open);
    if (open == std::string_view::npos) break;
    const std::size_t close = css.find("*/", open + 2);
    if (close == std::string_view::npos) return std::nullopt;
    css.remove_prefix(close + 2);
  }
  return rest;
}

TEST(CustomCssTemplate, ChineseForZhCodesEnglishOtherwise) {
  const auto chinese = custom_css_template_for("zh-CN");
  const auto english = custom_css_template_for("en");
  EXPECT_TRUE(chinese.starts_with("/* quelto \u81EA\u5B9A\u4E49\u914D\u8272 CSS"));
  EXPECT_TRUE(english.starts_with("/* quelto custom color-scheme CSS"));
  EXPECT_EQ(custom_css_template_for("zh-TW"), chinese);
  for (const char* code : {"ja", "fr", "de", "es", "pt", "ru"}) EXPECT_EQ(custom_css_template_for(code), english) << code;
}

TEST(CustomCssTemplate, FollowsTheCurrentLanguage) {
  const Language before = current_language();
  set_language(Language::zh_tw);
  EXPECT_EQ(custom_css_template(), custom_css_template_for("zh-TW"));
  set_language(Language::ja);
  EXPECT_EQ(custom_css_template(), custom_css_template_for("en"));
  set_language(before);
}

TEST(CustomCssTemplate, IsCommentsOnlyAndNamesEveryVariableWithItsDefault) {
  const std::pair<const char*, const char*> variables[] = {
      {"--md-bg", "#ffffff"},         {"--md-text", "#333333"},      {"--md-heading", "#333333"},
      {"--md-link", "#2563eb"},       {"--md-link-hover", "#1d4ed8"}, {"--md-bq-border", "#dddddd"},
      {"--md-bq-text", "#666666"},    {"--md-pre-bg", "#f5f5f5"},    {"--md-code-bg", "#f0f0f0"},
      {"--md-tbl-border", "#dddddd"}, {"--md-th-bg", "#f5f5f5"},     {"--md-tr-alt-bg", "transparent"},
      {"--toc-bg", "rgba(255,255,255,0.96)"}, {"--toc-border", "#e0e0e0"}, {"--toc-text", "#333333"},
      {"--toc-hover", "#f0f0f0"},     {"--toc-active", "var(--md-link)"}, {"--toc-active-bg", "transparent"},
  };
  for (const char* code : {"zh-CN", "en"}) {
    const std::string_view css = custom_css_template_for(code);
    const auto rest = outside_comments(css);
    ASSERT_TRUE(rest.has_value()) << code;
    // With only spaces and newlines outside the comments, an unedited template changes no style.
    EXPECT_EQ(rest->find_first_not_of(" \n"), std::string::npos) << code;
    for (const auto& [name, value] : variables) {
      // The space on each side keeps "--md-link" from matching inside "--md-link-hover".
      const std::size_t at = css.find(std::string(" ") + name + " ");
      ASSERT_NE(at, std::string_view::npos) << code << " " << name;
      // The name begins at at + 1, so the search for the value starts right behind it and skips
      // the padding. Only as many characters as the default has are compared.
      EXPECT_EQ(css.substr(css.find_first_not_of(' ', at + 1 + std::strlen(name)), std::strlen(value)), value)
          << code << " " << name;
    }
  }
}

}  // namespace
}  // namespace quelto
