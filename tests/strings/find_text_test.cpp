#include "strings/find_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quelto {
namespace {

constexpr std::size_t npos = std::string_view::npos;

TEST(FindText, SearchesFromAnOffsetWithinTheText) {
  EXPECT_EQ(find_text("<!--__QUELTO_SL:1__--><!--__QUELTO_SL:2__-->", "<!--__QUELTO_SL:", 1), 22u);
  EXPECT_EQ(find_text("<!--__QUELTO_S", "<!--__QUELTO_SL:"), npos);  // cut off at the end
  EXPECT_EQ(find_text("short", "longer needle"), npos);
  EXPECT_EQ(find_text("</body>", "</body>", 8), npos);  // starting past the end
}

// Every placement of a needle around the sixteen-byte steps, after decoys that carry its first two
// bytes and its last one where the needle has them ("</aaaa>" for "</body>"), against
// string_view::find.
TEST(FindText, AgreesWithFindAtEveryOffset) {
  for (const std::string_view needle : {std::string_view("</body>"), std::string_view("-->"), std::string_view("[^")}) {
    for (std::size_t size = 0; size < 48; ++size) {
      for (std::size_t at = 0; at + needle.size() <= size; ++at) {
        std::string text(size, 'a');
        text.replace(at, needle.size(), needle);
        for (std::size_t miss = 0; miss + needle.size() <= at; miss += 5) {
          text.replace(miss, 2, needle.substr(0, 2));  // "</" of another tag
          text[miss + needle.size() - 1] = needle.back();
        }
        const std::string_view view = text;
        for (const std::size_t from : {std::size_t{0}, at, at + 1}) {
          EXPECT_EQ(find_text(view, needle, from), view.find(needle, from)) << needle << ' ' << size << ' ' << at;
        }
      }
    }
  }
}

// Every offset around the sixteen-byte steps, and the tail after the last full step.
TEST(FindAny, FindsTheFirstOfItsBytesAtEveryOffset) {
  for (std::size_t size = 0; size < 40; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      std::string text(size, 'a');
      text[at] = '>';
      EXPECT_EQ((find_any<'"', '>'>(text, 0)), at) << size;
      EXPECT_EQ((find_any<'"', '>'>(text, at + 1)), npos) << size;
      if (at + 1 < size) text[at + 1] = '"';
      EXPECT_EQ((find_any<'"'>(text, 0)), at + 1 < size ? at + 1 : npos) << size;
    }
  }
}

}  // namespace
}  // namespace quelto
