#include "strings/find_text.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

constexpr std::size_t npos = std::string_view::npos;

TEST(FindText, AnchoredSearchAgreesWithPlainSearch) {
  struct Case {
    std::string_view haystack;
    std::string_view needle;
    std::size_t from;
  };
  const Case cases[] = {
      {"<p>x</p><!--__QUELTO_SL:3__-->", "<!--__QUELTO_SL:", 0},
      {"<!--__QUELTO_SL:1__--><!--__QUELTO_SL:2__-->", "<!--__QUELTO_SL:", 1},
      {"QQ<!--__QUELTO_SL:", "<!--__QUELTO_SL:", 0},  // anchor bytes that start no match
      {"_QUELTO_SL:", "<!--__QUELTO_SL:", 0},          // anchor too close to the start for a match
      {"<!--__QUELTO_S", "<!--__QUELTO_SL:", 0},        // cut off at the end
      {"ab <x-wikiembed data-target=\"a\">", "<x-wikiembed data-target=\"", 0},
      {"xx-x<x-", "<x-wikiembed", 0},
      {"</body></body>", "</body>", 1},  // no rare byte: plain search
      {"short", "longer needle", 0},
      {"<!--__QUELTO_SL:", "<!--__QUELTO_SL:", 20},  // starting past the end
  };
  for (const Case& c : cases) {
    const TextFinder finder(c.needle);
    EXPECT_EQ(finder.find(c.haystack, c.from), find_text(c.haystack, c.needle, c.from))
        << c.haystack << " / " << c.needle << " from " << c.from;
  }
}

TEST(FindText, RareByteIsTheRarestInMarkup) {
  EXPECT_EQ(rare_byte_index("<!--__QUELTO_SL:"), 6u);  // "Q"
  EXPECT_EQ(rare_byte_index("<x-wikiembed"), 1u);
  EXPECT_EQ(rare_byte_index("</body>"), npos);
}

}  // namespace
}  // namespace quelto
