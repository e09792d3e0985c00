/*
 * Checks how values become JSON text: floats alone, strings alone and whole records in compact and
 * pretty layout. Where the text should be readable again it goes back through the reader, so
 * writer and reader are held to the same rules. It also pins the wording used to name a value in
 * error messages, and the failure on text that is not UTF-8.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "json/float_text.h"
#include "json/sample_records.h"

namespace quelto::json_test {
namespace {

TEST(FloatText, ShortestRoundTripWithFractionOrExponent) {
  // The cases sit on both sides of each switch of notation: 1e15 is written out and 1e16 is not,
  // 0.00001 is written out and 1e-6 is not. Whole numbers keep `.0` so that they read back as
  // floats.
  const std::vector<std::pair<double, std::string>> cases = {
      {1.0, "1.0"},
      {120.0, "120.0"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {0.1, "0.1"},
      {0.25, "0.25"},
      {123.456, "123.456"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e17, "1.5e17"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {1e-6, "1e-6"},
      {-1.5e-7, "-1.5e-7"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::nan(""), "null"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(json::format_float(value), text);
    // NaN is written as null, which holds no number to compare. For -0.0 only the text check above
    // sees the sign, since -0.0 equals 0.0.
    if (std::isfinite(value)) {
      const auto back = json::parse_value(text);
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(back->get<double>(), value);
    }
  }
}

TEST(FloatText, MessagesQuoteFloatsPositionally) {
  EXPECT_EQ(json::format_float_positional(3.0), "3.0");
  EXPECT_EQ(json::format_float_positional(1e20), "100000000000000000000.0");
  EXPECT_EQ(json::format_float_positional(1.5e-7), "0.00000015");
  EXPECT_EQ(json::format_float_positional(-2.5), "-2.5");
}

TEST(Writer, PrettyAndCompactLayouts) {
  FeedbackReplyReq reply{.thread_id = "t\"1\\", .content = "é\n\x01", .attachments = {{"a.png", "image/png", "d"}}};
  EXPECT_EQ(json::to_json_compact(reply).value(),
            R"({"thread_id":"t\"1\\","content":"é\n\u0001","attachments":[{"name":"a.png","mime":"image/png","data":"d"}]})");
  EXPECT_EQ(json::to_json_pretty(reply).value(),
            "{\n"
            "  \"thread_id\": \"t\\\"1\\\\\",\n"
            "  \"content\": \"é\\n\\u0001\",\n"
            "  \"attachments\": [\n"
            "    {\n"
            "      \"name\": \"a.png\",\n"
            "      \"mime\": \"image/png\",\n"
            "      \"data\": \"d\"\n"
            "    }\n"
            "  ]\n"
            "}");

  // Fields of a record keep their described order, while keys inside the free value come out
  // sorted: z was given first and is written last. Empty arrays and objects stay on one line even
  // in the pretty layout.
  NumbersRequest numbers{.id = -1, .gap = 2, .y = 120, .value = nlohmann::json::parse(R"({"z":{},"a":[],"m":[1,[]]})")};
  EXPECT_EQ(json::to_json_pretty(numbers).value(),
            "{\n  \"id\": -1,\n  \"gap\": 2,\n  \"y\": 120.0,\n  \"value\": {\n    \"a\": [],\n"
            "    \"m\": [\n      1,\n      []\n    ],\n    \"z\": {}\n  }\n}");
}

TEST(Writer, WrittenRecordsReadBackUnchanged) {
  EditorSaveRequest save{.content = "x", .manual = true, .final = std::nullopt, .path = "p", .start = 3, .end = std::nullopt};
  const auto back = json::decode_document<EditorSaveRequest>(json::to_json_pretty(save).value());
  ASSERT_TRUE(back.has_value());
  // Empty optionals are written as null rather than left out, and null reads back as empty.
  // Comparing the compact text covers all six fields at once.
  EXPECT_EQ(json::to_json_compact(*back).value(), R"({"content":"x","manual":true,"final":null,"path":"p","start":3,"end":null})");
}

TEST(DescribeFound, HeldValuesAreNamedAsTheReaderNamesThem) {
  const auto value = json::parse_value(R"([null,true,-1,7,3.0,1e20,"a\"b",[],{}])").value();
  std::vector<std::string> names;
  for (const auto& element : value) names.push_back(json::describe_found(element));
  // 3.0 stays a float although it is whole, and 1e20 is spelled out in full, unlike in written
  // JSON, where it would get an exponent.
  EXPECT_EQ(names, (std::vector<std::string>{"null", "boolean `true`", "integer `-1`", "integer `7`", "floating point `3.0`",
                                             "floating point `100000000000000000000.0`", R"(string "a\"b")", "sequence", "map"}));
}

TEST(Writer, StringsEscapeOnlyWhatJsonRequires) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", R"("")"},
      {"plain é text", R"("plain é text")"},
      {"\"at the start", R"("\"at the start")"},
      {"at the end\\", R"("at the end\\")"},
      {"\n", R"("\n")"},
      {"a\tb\r\nc\b\f", R"("a\tb\r\nc\b\f")"},
      {std::string("two\x01\x1f\0", 6), R"("two\u0001\u001f\u0000")"},
      {"\x7f~", "\"\x7f~\""},
  };
  for (const auto& [text, written] : cases) {
    SCOPED_TRACE(written);
    json::Writer writer(json::Layout::compact);
    writer.string(text);
    // Failure is asked for before take(), so a refused string shows up as such and not only as
    // wrong text.
    EXPECT_FALSE(writer.failure());
    EXPECT_EQ(writer.take(), written);
  }
}

TEST(Writer, TextThatIsNotUtf8FailsTheWrite) {
  const LivePushRequest bad_value{.path = "a\xFF.md", .content = ""};
  EXPECT_EQ(json::to_json_compact(bad_value).error(), "text contains invalid UTF-8");
  // Here the bad bytes are in a map key, so keys have to be checked as well as values, and in the
  // pretty layout too.
  const EditorConfigRequest bad_key{.snippets = {{"\xC0\x80", "x"}}};
  EXPECT_FALSE(json::to_json_pretty(bad_key).has_value());
}

}  // namespace
}  // namespace quelto::json_test
