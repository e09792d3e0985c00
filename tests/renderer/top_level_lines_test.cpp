#include "renderer/top_level_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelto {
namespace {

// The offsets of the line starts between top-level elements of `body`, which is given its "</body>".
std::vector<std::size_t> top_level_line_starts(const std::string& body, BodyMarkup markup = BodyMarkup::any) {
  const std::string html = body + "</body>";
  std::vector<std::size_t> starts;
  for_each_top_level_line_start(
      std::string_view(html).substr(0, body.size()),
      [&](std::size_t at) {
        starts.push_back(at);
        return true;
      },
      markup);
  return starts;
}

struct Case {
  const char* body;
  std::vector<std::size_t> starts;
};

TEST(TopLevelLineStarts, FollowNestingOverTagsCommentsAndRawText) {
  const Case cases[] = {
      {"<p>a</p>\n<p>b</p>\n<h2>c</h2>", {9, 18}},
      {"<ul>\n<li>a</li>\n</ul>\n<p>x</p>", {22}},
      // Void elements and self-closing tags open nothing.
      {"<br>\n<HR/>\n<img src=\"a.png\">\n<div/>\n<p>x</p>", {5, 11, 29, 36}},
      // Nothing inside a raw-text element or a comment is a tag.
      {"<script>\n<p>\n</script>\n<p>x</p>", {23}},
      {"<TITLE>\n<p>\n</title>\n<p>x</p>", {21}},
      {"<!--\n<div>\n-->\n<p>x</p>", {15}},
      // A ">" or a line start inside a quoted attribute value belongs to the value.
      {"<p title=\"a>\n<b\">x</p>\n<p>y</p>", {23}},
      {"<p title='\"a>\n<b'>x</p>\n<p>y</p>", {24}},
      // An element never closed leaves no cut after it.
      {"<div>\n<p>a</p>\n<p>b</p>", {}},
      // A line that begins with a literal "<" or an end tag is a cut where nothing is open.
      {"<p>a</p>\n< b\n</span>\n<p>c</p>", {9, 13, 21}},
  };
  for (const Case& c : cases) EXPECT_EQ(top_level_line_starts(c.body), c.starts) << c.body;
}

TEST(TopLevelLineStarts, EndTagsCloseByNameInAnyCase) {
  const Case cases[] = {
      // "</table>" closes the cells and rows whose end tags were left out.
      {"<table>\n<tr><td>a\n<td>b\n</table>\n<p>x</p>", {33}},
      // A stray end tag closes nothing, neither inside an element nor outside.
      {"<div>\n</span>\n<p>a</p>\n</div>\n<p>b</p>", {30}},
      {"<td>a</tdx>\n<p>b</p>", {}},
      {"<DIV>\n</div>\n<p>x</p>", {13}},
      {"<Td>a</tD>\n<p>b</p>", {11}},
      // Names longer than eight bytes.
      {"<blockquote>\n<p>a</p>\n</blockquote>\n<p>b</p>", {36}},
      {"<x-wikilink data-target=\"a\">a</X-WIKILINK>\n<p>b</p>", {43}},
      {"<x-wikilink>a</x-wikilinks>\n<p>b</p>", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(top_level_line_starts(c.body), c.starts) << c.body;
}

// The body may end anywhere inside a tag: the walk stops there and reads nothing past the body.
TEST(TopLevelLineStarts, BodyEndingInsideATag) {
  const Case cases[] = {
      {"<p>a</p>\n<", {9}},
      {"<p>a</p>\n</", {9}},
      {"<p>a</p>\n<p class=\"x", {9}},
      {"<p>a</p>\n<p class=\"x\"", {9}},
      {"<td>a\n</t", {}},
      {"<blockquote>a\n</blockquot", {}},
      {"<p>a</p>\n<script>\n<p>", {9}},
      {"<p>a</p>\n<!--\n<p>", {9}},
  };
  for (const Case& c : cases) EXPECT_EQ(top_level_line_starts(c.body), c.starts) << c.body;
}

// Markup of the engine's own kind is passed over from a start tag to its end tag; the line starts
// found are those of the full walk.
TEST(TopLevelLineStarts, EngineOnlyMarkupGivesTheSameLineStarts) {
  const Case cases[] = {
      // Elements of the same name nest, also where an inline component takes the name of a paragraph
      // or a heading, in either case.
      {"<div>\n<div>\n<p>a</p>\n</div>\n<p>b</p>\n</div>\n<p>c</p>", {44}},
      {"<p>a <p>b</p>\n<em>c</em></p>\n<p>d</p>", {29}},
      {"<h1>a <H1>b</H1>\n<H1>c</H1></h1>\n<p>d</p>", {33}},
      {"<blockquote>\n<blockquote>\n<p>a</p>\n</blockquote>\n</blockquote>\n<p>b</p>", {63}},
      // A name that begins another is not that other.
      {"<x-wikilink>a\n<x-wiki>b</x-wiki>\n</x-wikilink>\n<p>a <pill>b</pill>\n<pre-x>c</pre-x></p>\n<p>d</p>",
       {47, 88}},
      // Source-line marker comments, attributes, and lists inside lists.
      {"<!--__QUELTO_SL:3__-->\n<ul>\n<li>x\n<ul>\n<li>y</li>\n</ul>\n</li>\n</ul>\n<p>b</p>", {23, 68}},
      {"<table>\n<tr>\n<td align=\"left\">a</td>\n</tr>\n</table>\n<p>b</p>", {52}},
      // A component named as a raw-text element still ends at its first end tag.
      {"<script>\n<script>a</script>\n</script>\n<p>b</p>", {28, 38}},
      {"<div>\n<p>a</p>\n<p>b</p>", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(top_level_line_starts(c.body, BodyMarkup::engine_only), c.starts) << c.body;
    EXPECT_EQ(top_level_line_starts(c.body), c.starts) << c.body;
  }
  // The engine never writes a self-closing start tag: one that ends in "/" (an attribute named so)
  // still waits for its end tag, as a browser reads it.
  EXPECT_EQ(top_level_line_starts("<note>\n<note a/>\n<p>x</p>\n</note>\n</note>\n<p>y</p>", BodyMarkup::engine_only),
            std::vector<std::size_t>{42});
}

TEST(TopLevelLineStarts, StopsWhenTheCallerHasEnough) {
  const std::string html = "<p>a</p>\n<p>b</p>\n<p>c</p></body>";
  std::vector<std::size_t> starts;
  for_each_top_level_line_start(std::string_view(html).substr(0, html.size() - 7), [&](std::size_t at) {
    starts.push_back(at);
    return false;
  }, BodyMarkup::any);
  EXPECT_EQ(starts, std::vector<std::size_t>{9});
}

}  // namespace
}  // namespace quelto
