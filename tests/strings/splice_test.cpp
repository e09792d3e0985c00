#include "strings/splice.h"

#include <gtest/gtest.h>

#include <vector>

namespace quelto {
namespace {

// Growing splices are moved from the back within the buffer, shrinking ones from the front, a mix of
// both is put together aside: all must give the same text, with splices at the edges, adjacent ones
// and inserts.
TEST(SpliceText, ReplacesEveryPartInPlaceOrByCopy) {
  const struct {
    const char* text;
    std::vector<Splice> splices;
    const char* expected;
  } cases[] = {
      {"abcdef", {}, "abcdef"},
      {"", {{0, 0, "xy"}}, "xy"},
      {"abcdef", {{0, 0, "<"}, {3, 3, "|"}, {6, 6, ">"}}, "<abc|def>"},
      {"a[^1]b[^2]", {{1, 5, "<one>"}, {6, 10, "<two>"}}, "a<one>b<two>"},
      {"abcdef", {{0, 2, "XY"}, {2, 4, "1234"}, {4, 6, ""}}, "XY1234"},
      {"abcdef", {{1, 5, "-"}, {6, 6, "long tail"}}, "a-flong tail"},
      {"abcdef", {{0, 6, ""}}, ""},
      {"a[^long]b[^long]c", {{1, 8, "1"}, {9, 16, "2"}}, "a1b2c"},
      {"abcdef", {{0, 1, ""}, {3, 5, "X"}}, "bcXf"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    splice_text(text, c.splices);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace quelto
