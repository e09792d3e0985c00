#include "renderer/source_lines.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quelto {
namespace {

// The line numbers carried by the marker lines of the output, in order.
std::vector<int> marked_lines(const std::string& text) {
  constexpr std::string_view kOpen = "<!--__QUELTO_SL:";
  std::vector<int> lines;
  for (std::size_t at = text.find(kOpen); at != std::string::npos; at = text.find(kOpen, at + 1)) {
    lines.push_back(std::stoi(text.substr(at + kOpen.size())));
  }
  return lines;
}

struct MarkerCase {
  const char* name;
  const char* text;
  std::vector<int> marked;
};

class SourceLineMarkers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(SourceLineMarkers, MarkOnlyWhereABlockBegins) {
  const MarkerCase& c = GetParam();
  EXPECT_EQ(marked_lines(inject_source_lines(c.text, 0)), c.marked) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceLineMarkers,
    ::testing::Values(
        MarkerCase{"SetextUnderlineStaysHeading", "Title\n---\ntext", {1, 3}},
        MarkerCase{"LongSetextUnderline", "Title\n----", {1}},
        MarkerCase{"RuleAfterBlank", "para\n\n***", {1, 3}},
        MarkerCase{"BlankLineSplitsList", "- a\n- b\n\n- c", {1, 4}},
        MarkerCase{"ListKindChange", "- a\n1. b", {1, 2}},
        MarkerCase{"DelimiterChange", "1) a\n2. b", {1, 2}},
        MarkerCase{"BulletChange", "- a\n* b", {1, 2}},
        MarkerCase{"ParenItemsOneList", "1) a\n2) b", {1}},
        MarkerCase{"NestedItemsOneList", "- a\n  - b\n- c", {1}},
        MarkerCase{"OrderedOneInterruptsParagraph", "para\n1. one", {1, 2}},
        MarkerCase{"OrderedTwoDoesNot", "para\n2. two", {1}},
        MarkerCase{"ParenOneInterruptsParagraph", "para\n1) one", {1, 2}},
        MarkerCase{"EmptyItemDoesNot", "para\n-", {1}},
        MarkerCase{"QuoteWithLazyLine", "> a\n> b\nlazy\n\n> c", {1, 5}},
        MarkerCase{"TableOnce", "| a | b |\n|---|---|\n| 1 | 2 |", {1}},
        MarkerCase{"TableCannotInterruptParagraph", "para\n| a | b |", {1}},
        MarkerCase{"FenceMarkedAtOpeningOnly", "```\ncode\n# not heading\n```\nafter", {1}},
        MarkerCase{"FenceInsideListItem", "- a\n\n  ```\n  x\n  ```", {1}},
        MarkerCase{"DisplayMath", "$$\nx\n$$\nafter", {1}},
        MarkerCase{"HtmlComment", "<!-- a\nb -->\nafter", {}},
        MarkerCase{"HeadingIsNotFlow", "# H\ntext", {1, 2}},
        MarkerCase{"FrontMatterSkipped", "---\ntitle: T\n---\n# H", {4}},
        // An unclosed front matter block is ordinary Markdown: a rule, then a paragraph.
        MarkerCase{"UnclosedFrontMatterIsMarkdown", "---\ntitle: T", {1, 2}}),
    [](const ::testing::TestParamInfo<MarkerCase>& info) { return info.param.name; });

TEST(SourceLineMarkers, KeepsLinesAndDropsCarriageReturns) {
  EXPECT_EQ(inject_source_lines("a\r\nb\r\n", 0), "<!--__QUELTO_SL:1__-->\na\nb");
  // The carriage returns before each line feed go ("\r\r\n" of a text converted twice too), in the
  // runs between markers as well; one not followed by a line feed stays.
  EXPECT_EQ(inject_source_lines("a\r\n\r\n# h\r\nx\r\r\ny\r", 0),
            "<!--__QUELTO_SL:1__-->\na\n\n<!--__QUELTO_SL:3__-->\n# h\n<!--__QUELTO_SL:4__-->\nx\ny\r");
  // A fence closed by "```\r\r\n" is closed: the next paragraph is marked.
  EXPECT_EQ(marked_lines(inject_source_lines("```\r\r\nx\r\r\n```\r\r\n\r\r\nafter", 0)), (std::vector<int>{1, 5}));
  EXPECT_EQ(inject_source_lines("", 0), "");
}

// The pipeline empties footnote definitions inside the marker walk: that one walk must give what
// extracting first and marking the extracted text give.
TEST(SourceLineMarkers, DefinitionsEmptiedInTheWalkAsByExtractionFirst) {
  const char* const texts[] = {
      "Text[^a]\n\n[^a]: note\n    more\n\n# After",
      "[^a]: first\n[^a]: second\npara\n- item\n[^b]: x",
      "```\n[^a]: code\n```\n[^b]: y\n\n> quote",
      "---\ntitle: T\n---\n[^a]: in body\n\t tab continuation\nafter",
      "a\r\n[^a]: x\r\n    y\r\n\r\n| t | u |\r\n|---|---|\r\n",
      "para\n[^a]: interrupts\n1. list\n   [^b]: inside item",
  };
  for (const char* const text : texts) {
    const MarkedText marked = mark_source_lines(text, 0, FootnoteDefinitionLines::taken_out);
    const std::vector<Footnote>& footnotes = marked.footnotes;
    const ExtractedFootnotes extracted = extract_footnotes(text);
    EXPECT_EQ(marked.text, inject_source_lines(extracted.text, 0)) << text;
    ASSERT_EQ(footnotes.size(), extracted.footnotes.size()) << text;
    for (std::size_t k = 0; k < footnotes.size(); ++k) {
      EXPECT_EQ(footnotes[k].label, extracted.footnotes[k].label) << text;
      EXPECT_EQ(footnotes[k].content, extracted.footnotes[k].content) << text;
    }
  }
}

TEST(SourceLineMarkers, LineBaseOffsetsNumbers) {
  EXPECT_EQ(marked_lines(inject_source_lines("# a\n\nb", 9)), (std::vector<int>{10, 12}));
}

}  // namespace
}  // namespace quelto

namespace quelto {
namespace {

// The facts tell where raw HTML or embeds may come from, wherever they stand.
TEST(SourceLineMarkers, FactsAboutTheText) {
  const struct {
    const char* text;
    bool less_than;
    bool embeds;
  } cases[] = {
      {"", false, false},
      {"plain\n\n- list! [[link]] ![alt](a.png)", false, false},
      {"x ![[pic.png]]", false, true},
      {"---\ntitle: <x>\n---\nbody", true, false},  // front matter counts too
      {"a < b", true, false},
      {"<x-wikiembed data-target=\"a\"></x-wikiembed>", true, true},
  };
  for (const auto& c : cases) {
    const TextFacts facts = mark_source_lines(c.text, 0, FootnoteDefinitionLines::taken_out).facts;
    EXPECT_EQ(facts.holds_less_than, c.less_than) << c.text;
    EXPECT_EQ(facts.may_hold_wikiembeds, c.embeds) << c.text;
  }
}

}  // namespace
}  // namespace quelto
