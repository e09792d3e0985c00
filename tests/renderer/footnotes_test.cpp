#include "renderer/footnotes.h"

#include <gtest/gtest.h>

#include "renderer/render_pipeline.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

TEST(ExtractFootnotes, BlanksDefinitionsAndKeepsTheFirst) {
  const ExtractedFootnotes result = extract_footnotes("[^1]: a\n    b\n[^1]: c\nx[^1]");
  EXPECT_EQ(result.text, "\n\n\nx[^1]");
  ASSERT_EQ(result.footnotes.size(), 1u);
  EXPECT_EQ(result.footnotes[0].label, "1");
  EXPECT_EQ(result.footnotes[0].content, "a\nb");
}

TEST(ExtractFootnotes, NotDefinitions) {
  for (const char* text : {" [^x]: y", "[^a b]: y", "[^]: y", "[^x] y", "```\n[^x]: y\n```"}) {
    const ExtractedFootnotes result = extract_footnotes(text);
    EXPECT_TRUE(result.footnotes.empty()) << text;
    EXPECT_EQ(result.text, text);
  }
}

TEST(ExtractFootnotes, UnicodeLabelsBlankLinesAndFinalFeed) {
  const ExtractedFootnotes result = extract_footnotes("[^注释-1]: 内容\n\n    not a continuation\n");
  ASSERT_EQ(result.footnotes.size(), 1u);
  EXPECT_EQ(result.footnotes[0].label, "注释-1");
  EXPECT_EQ(result.footnotes[0].content, "内容");
  EXPECT_EQ(result.text, "\n\n    not a continuation\n");
}

// Texts without "[^" skip the line walk: line ends must come back as the walk gives them.
TEST(ExtractFootnotes, TextsWithoutDefinitionsKeepTheirLinesAndLoseOnlyCarriageReturns) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {{"", ""}, {"plain\n\n", "plain\n\n"}, {"a\rb\n[x]^", "a\rb\n[x]^"},
               {"a\r\nb\r\n", "a\nb\n"}, {"a\r\n[^x]", "a\n[^x]"}};
  for (const auto& c : cases) {
    const ExtractedFootnotes result = extract_footnotes(c.text);
    EXPECT_EQ(result.text, c.expected) << c.text;
    EXPECT_TRUE(result.footnotes.empty());
  }
}

}  // namespace
}  // namespace quelto

namespace quelto {
namespace {

TEST(AppendFootnotes, LinksReferencesOutsideTagsAndListsEveryFootnote) {
  const std::vector<Footnote> footnotes = {{"a", "one *em*"}, {"b", "first\n\nsecond"}};
  const std::string html = append_footnotes(
      "<html><body><p title=\"[^a]\">x[^a] y[^a] z[^nope]</p>\n</body></html>", footnotes, false);
  const std::string ref = R"(<sup class="md-fn-ref"><a href="#md-fn-1" id="md-fnref-1">[1]</a></sup>)";
  EXPECT_NE(html.find("<p title=\"[^a]\">x" + ref + " y" + ref + " z[^nope]</p>"), std::string::npos) << html;
  EXPECT_NE(html.find(R"(<div class="md-fn-item" id="md-fn-1"><sup class="md-fn-num">1</sup> one <em>em</em><a href="#md-fnref-1")"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find(R"(<sup class="md-fn-num">2</sup> <p)"), std::string::npos) << html;  // two paragraphs stay blocks
  EXPECT_NE(html.find("</section>\n</body>"), std::string::npos);
}

}  // namespace
}  // namespace quelto

namespace quelto {
namespace {

// A label never holds "[": a long run of "[^" is left as typed, in one pass over the text.
TEST(AppendFootnotes, RunsOfReferenceOpenersStayAsTyped) {
  const std::string ref = R"(<sup class="md-fn-ref"><a href="#md-fn-1" id="md-fnref-1">[1]</a></sup>)";
  std::string run;
  for (int i = 0; i < 100000; ++i) run += "[^";
  const std::string html = append_footnotes("<body><p>" + run + "a] [^[^a]</p></body>", {{"a", "x"}}, false);
  EXPECT_TRUE(html.starts_with("<body><p>" + run.substr(0, run.size() - 2) + ref + " [^" + ref + "</p>"));
}

}  // namespace
}  // namespace quelto

namespace quelto {
namespace {

// The body that the whole-document rendering of `content` shows, cut and unwrapped as footnotes are.
std::string body_of_whole_document(const std::string& content) {
  const std::string html = *qolm_render(content, false);
  const std::size_t start = html.find("<body>\n") + 7;
  std::string_view body = trim_unicode(std::string_view(html).substr(start, html.find("</body>", start) - start));
  if (body.starts_with("<p>") && body.ends_with("</p>") && body.size() >= 7 && body.find("</p>") == body.size() - 4) {
    body = trim_unicode(body.substr(3, body.size() - 7));
  }
  return std::string(body);
}

// Footnotes are rendered as fragments: each must show what the same content shows as a document body.
TEST(AppendFootnotes, ContentMatchesTheBodyOfAWholeDocument) {
  const char* const contents[] = {"",
                                  "plain",
                                  "*em* `code` **strong**",
                                  "a\nb",
                                  "line  \nbreak",
                                  "first\n\nsecond",
                                  "- one\n- two",
                                  "# heading",
                                  "> quote",
                                  "```\ncode\n```",
                                  "| a |\n|---|\n| 1 |",
                                  "<div>raw</div>",
                                  "x </body> y",
                                  "<body>\ninside",
                                  "<!-- note -->",
                                  "---\ntitle: <t>\n---\nafter",
                                  "\xEF\xBB\xBF" "bom",
                                  "&amp; &copy; $x$ [[page]] ![[img.png]]",
                                  "<p>one</p>"};
  const std::string open = R"(<sup class="md-fn-num">1</sup> )";
  const std::string close = R"(<a href="#md-fnref-1" class="md-fn-backlink")";
  for (const char* content : contents) {
    const std::string html = append_footnotes("<body>\n</body>", {{"a", content}}, false);
    const std::size_t start = html.find(open) + open.size();
    EXPECT_EQ(html.substr(start, html.find(close) - start), body_of_whole_document(content)) << content;
  }
}

}  // namespace
}  // namespace quelto

namespace quelto {
namespace {

// A link shorter than its long label takes the copying path, a short label the in-place one; text
// after "</body>" is linked too and follows the section.
TEST(AppendFootnotes, LongAndShortLabelsBeforeAndAfterTheBodyEnd) {
  const std::string long_label(120, 'l');
  const std::string html = append_footnotes("<body><p>[^" + long_label + "] [^s]</p>\n</body>[^s]",
                                            {{long_label, "x"}, {"s", "y"}}, false);
  const std::string ref1 = R"(<sup class="md-fn-ref"><a href="#md-fn-1" id="md-fnref-1">[1]</a></sup>)";
  const std::string ref2 = R"(<sup class="md-fn-ref"><a href="#md-fn-2" id="md-fnref-2">[2]</a></sup>)";
  EXPECT_TRUE(html.starts_with("<body><p>" + ref1 + " " + ref2 + "</p>\n<section class=\"md-footnotes\">")) << html;
  EXPECT_TRUE(html.ends_with("</section>\n</body>" + ref2)) << html;
}

}  // namespace
}  // namespace quelto
