/*
 * Tests the parser that turns nested JSON into a flat table of dotted keys, and the function that
 * puts arguments into the texts.
 */
#include "i18n/string_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace quelto {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

TEST(StringTable, FlattensNestedObjectsAndDropsOtherValues) {
  const auto table = parse_string_table(
      R"({"tabs": {"color": {"blue": "Blue"}, "newTab": "New Tab"}, "n": 1, "b": true, "z": null,
          "list": ["x"], "plain.key": "kept"})");
  ASSERT_TRUE(table.has_value());
  // The table iterates in key order, which ElementsAre relies on; the number, boolean, null and
  // array leave no entry.
  EXPECT_THAT(*table, ElementsAre(Pair("plain.key", "kept"), Pair("tabs.color.blue", "Blue"),
                                  Pair("tabs.newTab", "New Tab")));
}

TEST(StringTable, LaterMembersInByteOrderReplaceEarlierOnes) {
  // "a" sorts before "a.b", so the flat member wins over the nested one whatever the source order.
  for (const char* json : {R"({"a.b": "flat", "a": {"b": "nested"}})", R"({"a": {"b": "nested"}, "a.b": "flat"})"}) {
    const auto table = parse_string_table(json);
    ASSERT_TRUE(table.has_value());
    EXPECT_THAT(*table, ElementsAre(Pair("a.b", "flat"))) << json;
  }
}

TEST(StringTable, RejectsTextThatIsNotJson) {
  for (const char* json : {"", "{", R"({"a": "b",})", R"({"a": "b"} x)", "{'a': 'b'}"}) {
    EXPECT_FALSE(parse_string_table(json).has_value()) << json;
  }
}

TEST(StringTable, FillsPlaceholdersArgumentByArgument) {
  // Arguments are applied one after another over the whole text, so a later one also fills what an
  // earlier one inserted: <{b}> put in for {a} becomes <B> when b follows. With b first, the
  // inserted {b} stays. Text inserted for an argument is not searched again for that same
  // argument, so a = "{a}" ends rather than looping.
  const struct {
    const char* text;
    std::vector<MessageArg> args;
    const char* expected;
  } cases[] = {
      {"Error: file '{path}' does not exist", {}, "Error: file '{path}' does not exist"},
      {"{count} of {count}", {{"count", "3"}}, "3 of 3"},
      {"{a}{a}{a}", {{"a", "{a}"}}, "{a}{a}{a}"},
      {"{a} and {b}", {{"a", "<{b}>"}, {"b", "B"}}, "<B> and B"},
      {"{b} and {a}", {{"b", "B"}, {"a", "<{b}>"}}, "B and <{b}>"},
      {"{msg}", {{"other", "x"}}, "{msg}"},
      {"{{msg}}", {{"msg", "m"}}, "{m}"},
      {"   File: {path}", {{"path", "/tmp/a.md"}}, "   File: /tmp/a.md"},
      {"{n}", {{"n", ""}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fill_placeholders(c.text, c.args), c.expected) << c.text;
}

}  // namespace
}  // namespace quelto
