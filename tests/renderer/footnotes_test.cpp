#include "renderer/footnotes.h"

#include <gtest/gtest.h>

#include "renderer/footnote_contents.h"
#include "renderer/render_pipeline.h"
#include "renderer/whole_document_passes.h"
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

// Only fence lines and definition lines are looked at: fences must still be tracked as every line
// walked would track them, and the lines around definitions keep their exact bytes.
TEST(ExtractFootnotes, FencesContinuationsAndLineEnds) {
  const struct {
    const char* text;
    const char* blanked;
    std::vector<Footnote> footnotes;
  } cases[] = {
      {"```\n[^a]: x\n```\n[^b]: y", "```\n[^a]: x\n```\n", {{"b", "y"}}},
      // A shorter run inside the fence does not close it; a closing run may have trailing spaces.
      {"  ~~~~\n[^a]: x\n~~~\n[^b]: y\n~~~~ \n[^c]: z\n", "  ~~~~\n[^a]: x\n~~~\n[^b]: y\n~~~~ \n\n", {{"c", "z"}}},
      // Unicode white space and a lone carriage return before the fence.
      {"\xE3\x80\x80```\n[^a]: x\n```\n", "\xE3\x80\x80```\n[^a]: x\n```\n", {}},
      {"\r```\n[^a]: x", "\r```\n[^a]: x", {}},
      // Not fences: a run after text, a backtick run followed by a backtick.
      {"x ```\n[^a]: x", "x ```\n", {{"a", "x"}}},
      {"```a`b\n[^a]: x", "```a`b\n", {{"a", "x"}}},
      // A continuation line never opens a fence.
      {"[^a]: x\n    ```\n[^b]: y", "\n\n", {{"a", "x\n```"}, {"b", "y"}}},
      {"[^a]: x\r\n\tmore\r\nkeep\r\n", "\n\nkeep\n", {{"a", "x\nmore"}}},
      // Every carriage return before a line feed belongs to the line end ("\r\r\n" of a text
      // converted twice); one not followed by a line feed stays.
      {"a\r\r\n[^a]: x\r", "a\n", {{"a", "x\r"}}},
      {"text [^a]: x\n[^a]:\n[^b]:y\n", "text [^a]: x\n\n\n", {{"a", ""}, {"b", "y"}}},
      {"[^a]: [^b]: x\n[^b]: y", "\n", {{"a", "[^b]: x"}, {"b", "y"}}},
  };
  for (const auto& c : cases) {
    const ExtractedFootnotes result = extract_footnotes(c.text);
    EXPECT_EQ(result.text, c.blanked) << c.text;
    ASSERT_EQ(result.footnotes.size(), c.footnotes.size()) << c.text;
    for (std::size_t k = 0; k < c.footnotes.size(); ++k) {
      EXPECT_EQ(result.footnotes[k].label, c.footnotes[k].label) << c.text;
      EXPECT_EQ(result.footnotes[k].content, c.footnotes[k].content) << c.text;
    }
  }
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
std::string body_of_whole_document(const std::string& content, bool hard_soft_breaks = false) {
  const RenderResult rendered = qolm_render(content, hard_soft_breaks);
  if (!rendered) return content;
  const std::string& html = *rendered;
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

// Plain text needs no engine call. Each group below is rendered together: one of mixed contents, one
// where a content writes a paragraph end itself, one whose output is not UTF-8, one of plain text and
// text close to it. Every content must show what the same content shows as a document body.
TEST(FootnoteContents, RenderedTogetherEachShowsWhatItShowsAlone) {
  const std::vector<std::vector<std::string>> groups = {
      {"plain words", "*em* start", "**strong** `code`", "_x_ y", "2024 was", "42", "é accent", "中文 text",
       "x </body> y", "end  ", "end\\", "a $$ b", "x {.cls}", "a | b", "a <span>", "a <!-- open", "www.example.com",
       "see [[wiki]] and ![[img.png]]", "a ==hl== ~~del~~ $x$", "[x] ref", "a </p> b", "a&#10;",
       "a &lt;/p&gt;&#10;", "* list", "***", "___", "1. item", "3) x", "# head", "> quote", "<div>x</div>",
       "```", "~~~", "[x]: /u", "---", "===", ":::note", "{.cls} x", "\xEF\xBB\xBF" "bom", "\xC2\xA0nbsp", "a\rb",
       "two\nlines", "a  \nbreak", "", "later [x] ref"},
      // Plain text, written as it stands, and text near it that the engine marks up or links.
      {"plain words.", "Version 1.2, or so", "a  b", "x.y.z", "www", "in www.example.com", "wwwa.b", "end ",
       "A", "1.5 more", "n0te"},
      {"before", "a</p>&#10;<p>b", "after"},
      {"before", "\xFF not UTF-8", "after"}};
  for (const std::vector<std::string>& contents : groups) {
    std::vector<Footnote> footnotes;
    for (std::size_t k = 0; k < contents.size(); ++k) footnotes.push_back({std::to_string(k), contents[k]});
    for (const bool hard_soft_breaks : {false, true}) {
      const FootnoteContents rendered(footnotes, hard_soft_breaks);
      for (std::size_t k = 0; k < contents.size(); ++k) {
        EXPECT_EQ(rendered[k], body_of_whole_document(contents[k], hard_soft_breaks)) << contents[k];
      }
    }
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

namespace quelto {
namespace {

// The section goes before the first "</body>", wherever it stands, and at the end without one.
TEST(AppendFootnotes, SectionStandsBeforeTheFirstBodyEnd) {
  const struct {
    const char* html;
    const char* before_section;
    const char* after_section;
  } cases[] = {{"<body><p>y yy body</p>\n</body>\n</html>\n", "<body><p>y yy body</p>\n", "\n</body>\n</html>\n"},
               {"<body><p>x</p></body>y</body>", "<body><p>x</p>", "\n</body>y</body>"},
               {"</body>", "", "\n</body>"},
               {"<p>no body end, only a body</p>", "<p>no body end, only a body</p>", ""}};
  for (const auto& c : cases) {
    const std::string html = append_footnotes(c.html, {{"a", "x"}}, false);
    const std::size_t section = html.find("<section");
    const std::size_t section_end = html.find("</section>") + std::string_view("</section>").size();
    EXPECT_EQ(html.substr(0, section), c.before_section) << c.html;
    EXPECT_EQ(html.substr(section_end), c.after_section) << c.html;
  }
}

}  // namespace
}  // namespace quelto

namespace quelto {
namespace {

// References linked and the section placed as the HTML arrives, cut anywhere (inside "[^", a label,
// a tag, a quoted value, the "</body>"), give what the whole document fed at once gives.
TEST(FootnoteLinks, PiecesCutAnywhereGiveTheWholeDocument) {
  const std::string longer_than_its_link(100, 'x');
  const std::vector<Footnote> footnotes = {
      {"a", "one"}, {"long-label", "two"}, {"\xe4\xb8\xad", "three"}, {longer_than_its_link, "four"}};
  const std::string cases[] = {
      "<body><p>[^" + longer_than_its_link + "] [^a] [^" + longer_than_its_link + "]</p>\n</body>",
      "<body><p title=\"[^a]\">x[^a] [^long-label] [^nope] [^\xe4\xb8\xad]</p>\n</body></html>",
      "<body><p>[^[^a] <a href=\"x>[^a]\">[^a]</a> [^a</p>\n</body>",
      "<body><pre><code>[^a]</code></pre>\n</body>[^a]",
      "<body><p>[^a]</p><p class='[^a]'",
      "<p title=\"</body>[^a]\">[^a]</p></body>[^a]",
  };
  for (const std::string& html : cases) {
    const std::string whole = append_footnotes(html, footnotes, false);
    std::vector<std::size_t> every_byte;
    for (std::size_t cut = 0; cut <= html.size(); ++cut) {
      FootnoteLinks links(footnotes, false);
      EXPECT_EQ(run_stage(links, html, {cut}), whole) << html << " cut at " << cut;
      every_byte.push_back(cut);
    }
    FootnoteLinks links(footnotes, false);
    EXPECT_EQ(run_stage(links, html, every_byte), whole) << html << " byte by byte";
  }
}

}  // namespace
}  // namespace quelto


