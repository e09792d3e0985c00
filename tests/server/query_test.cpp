/*
 * Checks the decoding of form-encoded query strings into a QueryMap, one table row per rule.
 */
#include "server/query.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

TEST(QueryString, FormDecoding) {
  struct Case {
    std::string query;
    QueryMap expected;
  };
  // The last of two equal names wins, only the first = splits a pair, and %zz, no valid escape,
  // stays as written.
  const Case cases[] = {
      {"", {}},
      {"tab=3&path=a+b%2Bc.md", {{"tab", "3"}, {"path", "a b+c.md"}}},
      {"tab=1&tab=2", {{"tab", "2"}}},
      {"flag&&x=1=2", {{"flag", ""}, {"x", "1=2"}}},
      {"q=%E4%B8%AD%zz", {{"q", "\xE4\xB8\xAD%zz"}}},
      {"q=%FF", {{"q", "\xEF\xBF\xBD"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c.query), c.expected) << c.query;
}

}  // namespace
}  // namespace quelto
