/*
 * Checks how the interface settings are read from JSON text and written back. Reading is strict
 * about known fields, and one bad value fails the whole read, while unknown keys are collected in
 * other_keys and written out again. Writing follows a rule per field: some appear as null when
 * unset, others are left out.
 */
#include "config/ui_settings.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

std::string written(const UiSettings& settings) { return quelto::json::to_json_compact(settings).value(); }

UiSettings read(std::string_view text) {
  auto settings = deserialize_ui_settings(text);
  // The message is built only when the expectation fails, so error() is not called on a result
  // that holds settings.
  EXPECT_TRUE(settings.has_value()) << settings.error().text();
  return settings.value_or(UiSettings{});
}

TEST(UiSettings, EmptyObjectWritesTheAlwaysWrittenKeysAsNull) {
  EXPECT_EQ(written(read("{}")),
            R"({"zoom_fs":null,"zoom_mw":null,"toc_width":null,"toc_tab":null,"toc_visible":null,"toc_gap":null,)"
            R"("toc_fs":null,"toc_arrow_fs":null,"color_scheme":null,"live_edit_toolbar":null,)"
            R"("shortcut_live_edit":null,"shortcut_dual_edit":null,"shortcut_external_edit":null,)"
            R"("history_enabled":null,"favorites_enabled":null,"code_lineno":null,"code_wrap":null,)"
            R"("edit_swapped":null,"corner_style":null})");
}

TEST(UiSettings, ValuesRoundTripUnderTheirWriteRules) {
  // The input mixes unknown keys, one of them repeated, with known fields set to null, zero, a
  // negative number and an empty list.
  const UiSettings settings = read(
      R"({"zzz":[1,{"b":2.50,"a":null}],"zoom_fs":1,"tabs_enabled":null,"history_interval_secs":0,"toc_gap":-12,)"
      R"("engine_prompt_dismissed":[],"aaa":7,"shortcut_reload":"Ctrl+R","aaa":"later"})");
  EXPECT_EQ(settings.zoom_fs, 1.0);
  EXPECT_FALSE(settings.tabs_enabled.has_value());
  // Zero is a value and not the same as unset, so it is also written back.
  EXPECT_EQ(settings.history_interval_secs, 0u);

  const std::string text = written(settings);
  // The field is a floating point number, so the 1 that was read comes back as 1.0.
  EXPECT_NE(text.find(R"("zoom_fs":1.0,)"), std::string::npos);
  EXPECT_NE(text.find(R"("toc_gap":-12,)"), std::string::npos);
  EXPECT_NE(text.find(R"("shortcut_reload":"Ctrl+R")"), std::string::npos);
  // Neither an optional field read as null nor an empty list leaves a key behind.
  EXPECT_EQ(text.find("tabs_enabled"), std::string::npos);
  EXPECT_EQ(text.find("engine_prompt_dismissed"), std::string::npos);
  // unknown keys after every named field, in key order, values unchanged, the later of a repeat kept
  EXPECT_TRUE(text.ends_with(R"("corner_style":null,"history_interval_secs":0,"aaa":"later","zzz":[1,{"a":null,"b":2.5}]})")) << text;

  // A second round trip must leave the unknown keys as they were.
  EXPECT_EQ(read(text).other_keys, settings.other_keys);
  EXPECT_NE(written(read(R"({"engine_prompt_dismissed":["mermaid"]})")).find(R"("engine_prompt_dismissed":["mermaid"])"),
            std::string::npos);
}

TEST(UiSettings, BadValuesFailTheWholeRead) {
  // The column is that of the last character read when the error was found. In the first case the
  // brace, the quoted name and the colon fill 13 columns, so -5 ends at 15. A repeated field is
  // reported at the closing quote of its second name, column 22. An array at the top is refused
  // before it is consumed, hence column 0.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"toc_width":-5})", "toc_width: invalid value: integer `-5`, expected u32 at line 1 column 15"},
      {R"({"toc_width":2.5})", "toc_width: invalid type: floating point `2.5`, expected u32 at line 1 column 16"},
      {R"({"zoom_fs":1,"zoom_fs":2})", "duplicate field `zoom_fs` at line 1 column 22"},
      {R"({"engine_prompt_dismissed":null})", "engine_prompt_dismissed: invalid type: null, expected a sequence at line 1 column 31"},
      {"[]", "invalid type: sequence, expected struct UiSettings at line 1 column 0"},
      {"null", "invalid type: null, expected struct UiSettings at line 1 column 4"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    const auto settings = deserialize_ui_settings(text);
    ASSERT_FALSE(settings.has_value());
    EXPECT_EQ(settings.error().text(), error);
  }
}

TEST(UiSettings, ToValueHoldsTheWrittenKeys) {
  UiSettings settings;
  settings.zoom_fs = 1.25;
  settings.title_format.emplace("filename");
  settings.other_keys["extra"] = true;
  // The JSON value follows the same write rules as the text: an unset zoom_mw is present as null,
  // and an unset tabs_enabled is absent.
  const nlohmann::json value = ui_settings_to_value(settings);
  EXPECT_EQ(value.size(), 21u);  // 19 always-written keys, one set key, one other key
  EXPECT_EQ(value.at("zoom_fs"), 1.25);
  EXPECT_TRUE(value.at("zoom_mw").is_null());
  EXPECT_EQ(value.at("title_format"), "filename");
  EXPECT_EQ(value.at("extra"), true);
  EXPECT_FALSE(value.contains("tabs_enabled"));
}

}  // namespace
}  // namespace quelto
