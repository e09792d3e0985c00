/*
 * Feeds JSON request bodies to decode_document and pins down what comes back, either the filled
 * record or the exact error text, kind and position. Failure tables go through one shared helper,
 * while accepted bodies are checked field by field. Together the cases fix the rules for both
 * forms a record can take, an object with named fields or an array with fields in order. They also
 * cover number ranges, missing and null values, and the nesting limit.
 */
#include <string>

#include <gtest/gtest.h>

#include "json/sample_records.h"

namespace quelto::json_test {
namespace {

// The kind is listed beside the text because the message does not reveal it, so a change of kind
// alone would otherwise go unnoticed.
struct FailureCase {
  std::string body;
  json::ErrorKind kind;
  std::string text;  // the whole error text: path, message and place
};

// The ASSERT returns from this helper only: a body that decodes by mistake skips the remaining
// cases of its table, while the calling test carries on after the call.
template <class T>
void expect_failures(const std::vector<FailureCase>& cases) {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.body);
    const auto result = json::decode_document<T>(c.body);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text(), c.text);
    EXPECT_EQ(result.error().kind, c.kind);
  }
}

// A data error is mostly well-formed JSON that does not fit the record, and a syntax error is text
// the reader cannot accept as JSON. Surplus array elements, numbers beyond a double and too deep
// nesting also count as syntax.
constexpr auto kData = json::ErrorKind::data;
constexpr auto kSyntax = json::ErrorKind::syntax;

// The column counts the characters read so far. A scalar is read whole, so `{"line":"3"}` gives 8
// + 3 = 11, while an array or object is refused before its bracket is taken, giving 8. A whole
// number outside u32 is an invalid value as long as it fits 64 bits; 18446744073709551616 does
// not, so it is read as a float and becomes an invalid type. 1e3 is a float too, despite its whole
// value.
TEST(DecodeBody, ScalarFieldMismatchesNameTheFieldAndThePlace) {
  expect_failures<LiveNavRequest>({
      {R"({"line":"3"})", kData, R"(line: invalid type: string "3", expected u32 at line 1 column 11)"},
      {R"({"line":3.0})", kData, "line: invalid type: floating point `3.0`, expected u32 at line 1 column 11"},
      {R"({"line":1e3})", kData, "line: invalid type: floating point `1000.0`, expected u32 at line 1 column 11"},
      {R"({"line":-1})", kData, "line: invalid value: integer `-1`, expected u32 at line 1 column 10"},
      {R"({"line":4294967296})", kData,
       "line: invalid value: integer `4294967296`, expected u32 at line 1 column 18"},
      {R"({"line":18446744073709551616})", kData,
       "line: invalid type: floating point `18446744073709552000.0`, expected u32 at line 1 column 28"},
      {R"({"line":true})", kData, "line: invalid type: boolean `true`, expected u32 at line 1 column 12"},
      {R"({"line":null})", kData, "line: invalid type: null, expected u32 at line 1 column 12"},
      {R"({"line":[1]})", kData, "line: invalid type: sequence, expected u32 at line 1 column 8"},
      {R"({"line":{}})", kData, "line: invalid type: map, expected u32 at line 1 column 8"},
      {"{\n  \"line\": \"a\\\"b\\n\"\n}", kData,
       R"(line: invalid type: string "a\"b\n", expected u32 at line 2 column 18)"},
  });
}

// A mismatch of the body itself has no field to name, so the message starts without a path; inside
// the array form the path is the index, as in `[0]`. A repeated field is refused right after its
// second key, before the value is read: in `{"line":5,"line":6}` that key ends at column 16.
TEST(DecodeBody, WholeBodyOfTheWrongShapeHasNoPath) {
  expect_failures<LiveNavRequest>({
      {"5", kData, "invalid type: integer `5`, expected struct LiveNavRequest at line 1 column 1"},
      {"null", kData, "invalid type: null, expected struct LiveNavRequest at line 1 column 4"},
      {R"("a")", kData, R"(invalid type: string "a", expected struct LiveNavRequest at line 1 column 3)"},
      {R"({"line":5,"line":6})", kData, "duplicate field `line` at line 1 column 16"},
      {"{}", kData, "missing field `line` at line 1 column 2"},
      {"[]", kData, "invalid length 0, expected struct LiveNavRequest with 1 element at line 1 column 2"},
      {R"(["3"])", kData, R"([0]: invalid type: string "3", expected u32 at line 1 column 4)"},
  });
  // An element too many is reported where it begins, at column 10, and without naming a field,
  // since the record is already full by then.
  expect_failures<LivePushRequest>({
      {"{}", kData, "missing field `path` at line 1 column 2"},
      {R"({"path":"a"})", kData, "missing field `content` at line 1 column 12"},
      {R"(["a","b","c"])", kSyntax, "trailing characters at line 1 column 10"},
      {R"(["a","b",])", kSyntax, "trailing comma at line 1 column 10"},
  });
  // This field may be left out, as the `[]` case further down shows, but an explicit null is still
  // refused.
  expect_failures<UpdateDownloadRequest>({
      {R"({"url":null})", kData, "url: invalid type: null, expected a string at line 1 column 11"},
  });
}

// For a wrong character the column is that character's own: in `{"line":01}` the 1 stands at 10.
// Input that ends early reports the last character read, or column 0 when the line has none.
// LiveNavRequest has no field `x`, so the `x` cases show that skipped members are checked as
// strictly as used ones, including their escapes and UTF-8. The bytes F4 90 80 80, for example,
// would encode U+110000, just past the last code point.
TEST(DecodeBody, MalformedTextIsASyntaxError) {
  expect_failures<LiveNavRequest>({
      {"", kSyntax, "EOF while parsing a value at line 1 column 0"},
      {"   \n", kSyntax, "EOF while parsing a value at line 2 column 0"},
      {"\xEF\xBB\xBF{\"line\":1}", kSyntax, "expected value at line 1 column 1"},
      {R"({"line":1,})", kSyntax, "trailing comma at line 1 column 11"},
      {R"({"line":1 "x":2})", kSyntax, "expected `,` or `}` at line 1 column 11"},
      {R"({line:1})", kSyntax, "key must be a string at line 1 column 2"},
      {R"({"line" 1})", kSyntax, "expected `:` at line 1 column 9"},
      {R"({"line":1)", kSyntax, "EOF while parsing an object at line 1 column 9"},
      {R"({"line":01})", kSyntax, "invalid number at line 1 column 10"},
      {R"({"line":1.})", kSyntax, "invalid number at line 1 column 11"},
      {R"({"line":-})", kSyntax, "invalid number at line 1 column 10"},
      {R"({"line":1e400})", kSyntax, "number out of range at line 1 column 13"},
      {R"({"line":NaN})", kSyntax, "expected value at line 1 column 9"},
      {R"({"line":tru})", kSyntax, "expected ident at line 1 column 12"},
      {R"({"x":"\q","line":1})", kSyntax, "invalid escape at line 1 column 8"},
      {R"({"x":"\ud800","line":1})", kSyntax, "lone leading surrogate in hex escape at line 1 column 12"},
      {R"({"x":"\udc00","line":1})", kSyntax, "invalid unicode code point at line 1 column 12"},
      {"{\"x\":\"a\tb\",\"line\":1}", kSyntax,
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
      {"{\"x\":\"\xC0\x80\",\"line\":1}", kSyntax, "invalid unicode code point at line 1 column 7"},
      {"{\"x\":\"\xED\xA0\x80\",\"line\":1}", kSyntax, "invalid unicode code point at line 1 column 7"},
      {"{\"x\":\"\xF4\x90\x80\x80\",\"line\":1}", kSyntax, "invalid unicode code point at line 1 column 7"},
      {"{\"x\":\"\xE2\x82", kSyntax, "invalid unicode code point at line 1 column 7"},
      {"{\"x\":\"ab", kSyntax, "EOF while parsing a string at line 1 column 8"},
      {R"({"x":[1,2,)", kSyntax, "EOF while parsing a value at line 1 column 10"},
      {R"({"x":[1 2]})", kSyntax, "expected `,` or `]` at line 1 column 9"},
  });
}

// A wrong value is named by its full path, down to the index or key. A missing or repeated field,
// or a wrong length, is named by the path of the record it belongs to, so a missing `mime` reads
// `attachments[0]` and not `attachments[0].mime`. Nested records accept the array form as well.
TEST(DecodeBody, NestedFailuresCarryTheirPath) {
  expect_failures<ExportCsvRequest>({
      {R"({"rows":[["a",1]]})", kData, "rows[0][1]: invalid type: integer `1`, expected a string at line 1 column 15"},
      {R"({"rows":[["a"],"b"]})", kData,
       R"(rows[1]: invalid type: string "b", expected a sequence at line 1 column 18)"},
  });
  expect_failures<FeedbackReplyReq>({
      {R"({"thread_id":"t","content":"c","attachments":[{"name":"n","data":"d"}]})", kData,
       "attachments[0]: missing field `mime` at line 1 column 69"},
      {R"({"thread_id":"t","content":"c","attachments":[["n","m","d"],{"name":"n","mime":"m","data":7}]})", kData,
       "attachments[1].data: invalid type: integer `7`, expected a string at line 1 column 91"},
      {R"({"thread_id":"t","content":"c","attachments":[["n","m"]]})", kData,
       "attachments[0]: invalid length 2, expected struct FeedbackAttachment with 3 elements at line 1 column 55"},
      {R"({"thread_id":"t","content":"c","attachments":[{"name":"n","name":"m"}]})", kData,
       "attachments[0]: duplicate field `name` at line 1 column 64"},
  });
  expect_failures<EditorConfigRequest>({
      {R"({"snippets":{"sig":1}})", kData, "snippets.sig: invalid type: integer `1`, expected a string at line 1 column 20"},
      {R"({"snippets":[]})", kData, "snippets: invalid type: sequence, expected a map at line 1 column 12"},
  });
}

TEST(DecodeBody, ArrayFormStopsEarlyOnlyBeforeFieldsThatFill) {
  const auto one = json::decode_document<EditorSaveRequest>(R"(["x"])");
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->content, "x");
  // These are optionals, so the test is whether a value is present, not whether it is true.
  EXPECT_FALSE(one->manual || one->final || one->path || one->start || one->end);

  const auto all = json::decode_document<EditorSaveRequest>(R"(["x",true,null,"a.md",1,18446744073709551615])");
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->manual, true);
  EXPECT_FALSE(all->final.has_value());
  EXPECT_EQ(all->path, "a.md");
  // This is the largest value 64 bits can hold; one more would be read as a float.
  EXPECT_EQ(all->end, 18446744073709551615ULL);

  // The message asks for all 6 elements even though one is enough, as `["x"]` above shows.
  expect_failures<EditorSaveRequest>({
      {"[]", kData, "invalid length 0, expected struct EditorSaveRequest with 6 elements at line 1 column 2"},
      {R"(["x","y"])", kData, R"([1]: invalid type: string "y", expected a boolean at line 1 column 8)"},
  });
  // Accepting null is not the same as being left out: ExportPrefs takes null elements below, but
  // an array that stops after the first is refused.
  expect_failures<ExportPrefs>({
      {R"(["dark"])", kData, "invalid length 1, expected struct ExportPrefs with 5 elements at line 1 column 8"},
  });

  const auto defaults = json::decode_document<UpdateDownloadRequest>("[]");
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ(defaults->url, "");
  const auto prefs = json::decode_document<ExportPrefs>(R"([null,null,null,null,false])");
  ASSERT_TRUE(prefs.has_value());
  EXPECT_FALSE(prefs->theme.has_value());
  EXPECT_EQ(prefs->numbering, false);
}

TEST(DecodeBody, AcceptsWhatTheRulesAllow) {
  const auto extra = json::decode_document<LiveNavRequest>(R"( {"x":{"a":[1,{"b":null}],"s":"\u00e9"},"line":7} )");
  ASSERT_TRUE(extra.has_value());
  EXPECT_EQ(extra->line, 7u);

  const auto nulled = json::decode_document<EditorSaveRequest>(R"({"content":"a\u00e9\ud83d\ude00\/","path":null})");
  ASSERT_TRUE(nulled.has_value());
  EXPECT_EQ(nulled->content, "a\u00e9\U0001F600/");
  EXPECT_FALSE(nulled->path.has_value());

  const auto snippets = json::decode_document<EditorConfigRequest>(R"({"snippets":{"a":"1","b":"x","a":"2"}})");
  ASSERT_TRUE(snippets.has_value());
  // In a map the last of two equal keys wins, whereas a repeated record field is an error.
  EXPECT_EQ(snippets->snippets.at("a"), "2");
  EXPECT_EQ(snippets->snippets.size(), 2u);

  // The integers sit exactly on the lower limits of i64 and i32, and a double field accepts 120
  // written without a fraction. In the free value, -0 is written back as 0, and the second `b`
  // replaces the first.
  const auto numbers = json::decode_document<NumbersRequest>(
      R"({"id":-9223372036854775808,"gap":-2147483648,"y":120,"value":{"b":1,"a":[-0,2.5],"b":-3}})");
  ASSERT_TRUE(numbers.has_value());
  EXPECT_EQ(numbers->id, INT64_MIN);
  EXPECT_EQ(numbers->gap, INT32_MIN);
  EXPECT_EQ(numbers->y, 120.0);
  EXPECT_EQ(json::to_json_compact(numbers->value).value(), R"({"a":[0,2.5],"b":-3})");
}

// The nullable field keeps three states apart: absent, null and given, where an empty string
// counts as given. The plain optional beside it gives nullopt for both absent and null.
TEST(DecodeBody, NullableFieldsTellNotGivenFromClearAndSet) {
  using State = json::Nullable<std::string>::State;
  struct Case {
    std::string body;
    State reload;
    std::optional<std::string> preset;
  };
  const std::vector<Case> cases = {
      {"{}", State::not_given, std::nullopt},
      {R"({"shortcut_reload":null,"shortcut_preset":null})", State::clear, std::nullopt},
      {R"({"shortcut_reload":"","shortcut_preset":"vim"})", State::set, "vim"},
      {R"([null,"vim"])", State::clear, "vim"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto patch = json::decode_document<ShortcutPatch>(c.body);
    ASSERT_TRUE(patch.has_value());
    EXPECT_EQ(patch->shortcut_reload.state, c.reload);
    EXPECT_EQ(patch->shortcut_preset, c.preset);
  }
  // An optional field may be missing from an object, but the array form must still hold its place,
  // so `[null]` is one element short.
  expect_failures<ShortcutPatch>({
      {R"({"shortcut_reload":1})", kData, "shortcut_reload: invalid type: integer `1`, expected a string at line 1 column 20"},
      {"[null]", kData, "invalid length 1, expected struct ShortcutPatch with 2 elements at line 1 column 6"},
  });
}

// The third text is 1e-340, below the smallest double of about 5e-324, and the last is zero
// whatever its exponent. The negative one may come out as -0.0, which compares equal to 0.0.
TEST(DecodeBody, FloatsTooSmallReadAsZeroAndTooLargeFail) {
  for (const char* tiny : {"1e-400", "-1e-400", "0.0000000001e-330", "0e999999999999"}) {
    SCOPED_TRACE(tiny);
    const auto numbers = json::decode_document<NumbersRequest>(std::string(R"({"y":)") + tiny + "}");
    ASSERT_TRUE(numbers.has_value());
    EXPECT_EQ(numbers->y, 0.0);
  }
  // The second exponent does not even fit 64 bits and still has to end as out of range. These
  // failures arise while the number is read, so they carry no `y:` path.
  expect_failures<NumbersRequest>({
      {R"({"y":-1.8e308})", kSyntax, "number out of range at line 1 column 13"},
      {R"({"y":100000e99999999999999999999})", kSyntax, "number out of range at line 1 column 32"},
  });
}

// 9223372036854775808 is one above the i64 limit but fits an unsigned 64-bit integer, so it is an
// invalid value. -9223372036854775809 fits neither type, turns into a float and is an invalid
// type. Floats are quoted without an exponent: 1e-7 appears as `0.0000001`.
TEST(DecodeBody, SignedAndFloatFieldsKeepTheirRanges) {
  expect_failures<NumbersRequest>({
      {R"({"id":9223372036854775808})", kData,
       "id: invalid value: integer `9223372036854775808`, expected i64 at line 1 column 25"},
      {R"({"id":-9223372036854775809})", kData,
       "id: invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column 26"},
      {R"({"id":"12"})", kData, R"(id: invalid type: string "12", expected i64 at line 1 column 10)"},
      {R"({"gap":2147483648})", kData, "gap: invalid value: integer `2147483648`, expected i32 at line 1 column 17"},
      {R"({"y":"120"})", kData, R"(y: invalid type: string "120", expected f64 at line 1 column 10)"},
      {R"({"y":1e-7,"id":0.0000001})", kData,
       "id: invalid type: floating point `0.0000001`, expected i64 at line 1 column 24"},
  });
}

TEST(DecodeBody, NestingStopsAtTheHundredAndTwentyEighthLevel) {
  auto nested = [](int levels) {
    // the body's object is the first level; the member holds the rest
    return R"({"line":1,"x":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  EXPECT_TRUE(json::decode_document<LiveNavRequest>(nested(127)).has_value());
  const auto deep = json::decode_document<LiveNavRequest>(nested(128));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().kind, kSyntax);
  // The text before the brackets is 14 characters long and the object is level one, so the 127th
  // bracket opens level 128 at column 14 + 127 = 141. The limit applies although `x` is a skipped
  // member.
  EXPECT_EQ(deep.error().text(), "recursion limit exceeded at line 1 column 141");
}

TEST(DecodeDocument, OnlyWhiteSpaceMayFollowTheValue) {
  EXPECT_TRUE(json::decode_document<LiveNavRequest>("{\"line\":1} \r\n\t").has_value());
  // The value itself is complete and valid, yet the leftover text fails the whole decode; the
  // space is column 11 and the `x` column 12.
  const auto trailing = json::decode_document<LiveNavRequest>(R"({"line":1} x)");
  ASSERT_FALSE(trailing.has_value());
  EXPECT_EQ(trailing.error().text(), "trailing characters at line 1 column 12");
  EXPECT_EQ(trailing.error().kind, kSyntax);
}

}  // namespace
}  // namespace quelto::json_test
