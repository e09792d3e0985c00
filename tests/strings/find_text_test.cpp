#include "strings/find_text.h"

#include <gtest/gtest.h>

#include <string>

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
    const TextFinder finder(c.needle, c.haystack);
    EXPECT_EQ(finder.find(c.haystack, c.from), find_text(c.haystack, c.needle, c.from))
        << c.haystack << " / " << c.needle << " from " << c.from;
  }
}

// The anchor is the needle's byte rarest in a sample of the haystack, whatever its words; bytes
// the sample lacks go by their rarity in markup.
TEST(FindText, AnchorIsTheRarestByteOfTheHaystack) {
  std::string prose;
  for (int i = 0; i < 2000; ++i) prose += "<p>Every day they say yes to a lot of work, and everybody knows it.</p>\n";
  std::string tables;
  for (int i = 0; i < 2000; ++i) tables += "<td style=\"text-align: center\">example</td>\n";
  const struct {
    std::string_view haystack;
    std::string_view needle;
    std::size_t anchor;
  } cases[] = {
      {"", "<!--__QUELTO_SL:", 6},  // "Q"
      {"", "<x-wikiembed", 1},
      {"", "</body>", 0},
      {prose, "</body>", 1},  // "/" before the "y" of every other word
      {tables, "<x-wikiembed data-target=\"", 3},  // "w": "text-align" and "example" hold the "x"
      {prose, "<!--__QUELTO_SL:", 6},
  };
  for (const auto& c : cases) EXPECT_EQ(sampled_rare_byte_index(c.haystack, c.needle), c.anchor) << c.needle;
}

}  // namespace
}  // namespace quelto
