// The engine's extensions rendered end to end with the system's parser flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/render_to_string.h"

namespace {

constexpr uint32_t kSystemFlags = 0x1f7f0c;

// Uses EXPECT because gtest's ASSERT macros can only be used in functions returning void. A failed
// status is reported with its input, and the HTML is returned anyway.
std::string to_html(std::string_view markdown, uint32_t render_flags = 0) {
  const qolm::testing::RenderResult result = qolm::testing::render_to_string(markdown, kSystemFlags, render_flags);
  EXPECT_EQ(result.status, 0) << markdown;
  return result.html;
}

// The name becomes part of the test name, so it must be unique within its suite and made of
// letters, digits or underscores.
struct Case {
  const char* name;
  std::string markdown;
  std::string html;
};

// Empty fixture: it only ties the cases to the test body, so that each case runs and fails as a
// test of its own.
class SystemFlagsTest : public ::testing::TestWithParam<Case> {};

TEST_P(SystemFlagsTest, RendersTheExtension) { EXPECT_EQ(to_html(GetParam().markdown), GetParam().html); }

// Without this function gtest would number the cases instead of naming them.
std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// The lines between the --- markers become attributes of the start tag, a list value among them is
// left out, and #footer opens a slot that runs to the end of the component. An inline component
// without brackets gives an empty element.
INSTANTIATE_TEST_SUITE_P(
    Components, SystemFlagsTest,
    ::testing::Values(
        Case{"BlockWithTitleGroupAndProperties", ":::note Heads up {.wide}\n---\nlevel: 2\n---\nbody\n:::\n",
             "<note title=\"Heads up\" class=\"wide\" level=\"2\">\n<p>body</p>\n</note>\n"},
        Case{"PropertyListSkipped", "::card\n---\ntags:\n  - a\nsize: big\n---\n::\n",
             "<card size=\"big\">\n</card>\n"},
        Case{"Slots", "::card\n#footer\ntext\n::\n", "<card>\n<template name=\"footer\">\n<p>text</p>\n</template>\n</card>\n"},
        Case{"Inline", "see :badge[new]{tone=warm}", "<p>see <badge tone=\"warm\">new</badge></p>\n"},
        Case{"InlineWithoutContent", "a :icon{name=star} b", "<p>a <icon name=\"star\"></icon> b</p>\n"}),
    case_name);

// The alert type is lowercased but otherwise kept, so my-Tip_2 ends in alert-my-tip_2. A group
// attaches to the span right before it, and bracketed text that is no link becomes a <span>
// carrying the group.
INSTANTIATE_TEST_SUITE_P(
    AlertsAndAttributes, SystemFlagsTest,
    ::testing::Values(
        Case{"Alert", "> [!NOTE]\n> Be careful\n", "<blockquote class=\"alert alert-note\">\n<p>Be careful</p>\n</blockquote>\n"},
        Case{"AlertTypeAsWritten", "> [!my-Tip_2]\n> x\n", "<blockquote class=\"alert alert-my-tip_2\">\n<p>x</p>\n</blockquote>\n"},
        Case{"EmphasisGroup", "*a*{.x}", "<p><em class=\"x\">a</em></p>\n"},
        Case{"AttributeSpan", "[text]{#id .c}", "<p><span id=\"id\" class=\"c\">text</span></p>\n"},
        Case{"LinkGroup", "[l](u){target=_blank}", "<p><a href=\"u\" target=\"_blank\">l</a></p>\n"},
        Case{"CodeSpanGroup", "`x`{.lang}", "<p><code class=\"lang\">x</code></p>\n"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    InlineExtensions, SystemFlagsTest,
    ::testing::Values(
        Case{"WikiLink", "[[Page]]", "<p><x-wikilink data-target=\"Page\">Page</x-wikilink></p>\n"},
        Case{"WikiLinkLabel", "[[Page|the *page*]]",
             "<p><x-wikilink data-target=\"Page\">the <em>page</em></x-wikilink></p>\n"},
        Case{"WikiEmbedWithSize", "![[pic.png|300]]",
             "<p><x-wikiembed data-target=\"pic.png\" data-size=\"300\"></x-wikiembed></p>\n"},
        Case{"InlineMath", "$a<b$", "<p><x-equation>a&lt;b</x-equation></p>\n"},
        Case{"DisplayMath", "$$y$$", "<p><x-equation type=\"display\">y</x-equation></p>\n"},
        Case{"BackslashMath", "\\(z\\) and \\[w\\]",
             "<p><x-equation>z</x-equation> and <x-equation type=\"display\">w</x-equation></p>\n"},
        Case{"Highlight", "==hi==", "<p><mark>hi</mark></p>\n"},
        Case{"Underline", "_u_ and __v__ and *e*", "<p><u>u</u> and <u><u>v</u></u> and <em>e</em></p>\n"},
        Case{"Strikethrough", "~~s~~", "<p><del>s</del></p>\n"},
        Case{"BareUrl", "see https://example.com now",
             "<p>see <a href=\"https://example.com\">https://example.com</a> now</p>\n"},
        Case{"BareWww", "www.example.org", "<p><a href=\"http://www.example.org\">www.example.org</a></p>\n"},
        Case{"BareEmail", "mail a@b.org", "<p>mail <a href=\"mailto:a@b.org\">a@b.org</a></p>\n"},
        Case{"ImageAltIsPlain", "![*a*  \nb](x.png)", "<p><img src=\"x.png\" alt=\"a b\"></p>\n"},
        // Raw HTML in the image text is alt text like any other: escaped, so it cannot end the attribute.
        Case{"ImageAltEscapesRawHtml", "![<b title=\"x\">](i.png) ![<a title='\"><div>'>](y)",
             "<p><img src=\"i.png\" alt=\"&lt;b title=&quot;x&quot;&gt;\"> "
             "<img src=\"y\" alt=\"&lt;a title='&quot;&gt;&lt;div&gt;'&gt;\"></p>\n"}),
    case_name);

// Three and six dashes give the widths 33.333% and 66.667%, while equal dash runs give no column
// group. A table without body rows has no <tbody>. Front matter, and the file name and line
// numbers of a code fence, are consumed without showing up in plain HTML output.
INSTANTIATE_TEST_SUITE_P(
    BlockExtensions, SystemFlagsTest,
    ::testing::Values(
        Case{"TableWithColumnGroup", "| a | b |\n|---|------|\n| 1 | 2 |\n",
             "<table>\n<colgroup data-md-pcw=\"1\"><col data-md-dash=\"3\" style=\"width:33.333%\">"
             "<col data-md-dash=\"6\" style=\"width:66.667%\"></colgroup>\n"
             "<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n"
             "<tbody>\n<tr>\n<td>1</td>\n<td>2</td>\n</tr>\n</tbody>\n</table>\n"},
        Case{"TableEqualDashesAligned", "| a | b |\n|:--|--:|\n",
             "<table>\n<thead>\n<tr>\n<th align=\"left\">a</th>\n<th align=\"right\">b</th>\n</tr>\n</thead>\n</table>\n"},
        Case{"TaskList", "- [x] done\n- [ ] todo\n",
             "<ul>\n<li class=\"task-list-item\"><input type=\"checkbox\" class=\"task-list-item-checkbox\" disabled checked>"
             "done</li>\n<li class=\"task-list-item\"><input type=\"checkbox\" class=\"task-list-item-checkbox\" disabled>"
             "todo</li>\n</ul>\n"},
        Case{"FrontMatterIsNotWritten", "---\ntitle: T\n---\ntext\n", "<p>text</p>\n"},
        Case{"CodeFileNameOnlyInTheMap", "```js [a.js] {1}\nx\n```\n", "<pre><code class=\"language-js\">x\n</code></pre>\n"},
        Case{"ByteOrderMarkKept", "\xEF\xBB\xBFhi", "<p>\xEF\xBB\xBFhi</p>\n"}),
    case_name);

// With raw HTML off, components and attribute groups write only what raw HTML could write safely:
// no element that runs, loads or swallows content or cannot hold it, no event handler, no
// attribute name a browser would read as two.
class RawHtmlOffTest : public ::testing::TestWithParam<Case> {};

// Uses the system flags plus the two that turn raw HTML off. The flags differ from those in
// to_html, hence the separate fixture with the same Case type.
TEST_P(RawHtmlOffTest, KeepsToSafeElementsAndAttributes) {
  const uint32_t flags = kSystemFlags | ParseFlag::NoHtmlBlocks | ParseFlag::NoInlineHtml;
  const qolm::testing::RenderResult result = qolm::testing::render_to_string(GetParam().markdown, flags, 0);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.html, GetParam().html);
}

// A refused component loses its tags and attributes but keeps its content. Names are compared
// without regard to case, so :SCRIPT{a=1} vanishes and leaves the two spaces between x and b. The
// same holds for handlers such as ONload, and x/onclick goes because the slash would split the
// name. Handlers given as YAML properties are dropped too.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawHtmlOffTest,
    ::testing::Values(
        Case{"InlineComponentsOfUnsafeNamesAreTheirContent", ":script[alert(1)] :plaintext[x] :SCRIPT{a=1} :br[b] :kbd[k]",
             "<p>alert(1) x  b <kbd>k</kbd></p>\n"},
        Case{"BlockComponentOfUnsafeNameIsItsContent", "::style\n---\nonload: x\n---\nbody\n::\n::note{.a}\nn\n::\n",
             "<p>body</p>\n<note class=\"a\">\n<p>n</p>\n</note>\n"},
        Case{"EventHandlersAndSplitNamesDropped", "*a*{onclick=x ONload=y x/onclick=z data-k=1 .c} [l](u){onfocus=f title=t}",
             "<p><em data-k=\"1\" class=\"c\">a</em> <a href=\"u\" title=\"t\">l</a></p>\n"},
        Case{"PropertyHandlersDropped", "::card\n---\nonclick: x\nsize: big\n---\n::\n", "<card size=\"big\">\n</card>\n"}),
    case_name);

// The first document has front matter and no body, so the head must come out without content to
// trigger it.
TEST(RenderFlags, FullDocumentTakesItsHeadFromFrontMatter) {
  EXPECT_EQ(to_html("---\ntitle: Hello\ndescription: A <test>\n---\n", RenderFlag::FullDocument),
            "<!DOCTYPE html>\n<html>\n<head>\n<title>Hello</title>\n<meta name=\"generator\" content=\"qolm\">\n"
            "<meta charset=\"UTF-8\">\n<meta name=\"description\" content=\"A &lt;test&gt;\">\n</head>\n<body>\n"
            "</body>\n</html>\n");
  // This input has no byte order mark, so SkipBom must change nothing here: the front matter is
  // still recognised and the heading rendered.
  const std::string with_body = to_html("---\ntitle: Hello\n---\n# Hi\n", RenderFlag::FullDocument | RenderFlag::SkipBom);
  EXPECT_NE(with_body.find("<title>Hello</title>"), std::string::npos);
  EXPECT_NE(with_body.find("<body>\n<h1>Hi</h1>\n</body>\n</html>\n"), std::string::npos);
}

// Verbatim output leaves even the unknown &zz; untouched. Without the flag its & is escaped, and
// zero and the surrogate become U+FFFD.
TEST(RenderFlags, SkipBomAndVerbatimEntities) {
  EXPECT_EQ(to_html("\xEF\xBB\xBFhi", RenderFlag::SkipBom), "<p>hi</p>\n");
  EXPECT_EQ(to_html("&copy; &zz; &#0;", RenderFlag::VerbatimEntities), "<p>&copy; &zz; &#0;</p>\n");
  EXPECT_EQ(to_html("&copy; &zz; &#0; &#xD800;"), "<p>\xC2\xA9 &amp;zz; \xEF\xBF\xBD \xEF\xBF\xBD</p>\n");
}

// The repair closes the open ** before parsing. In the second case the input ends without a line
// end, yet the code in the output has one.
TEST(RenderFlags, RepairPartialRendersTheRepairedText) {
  EXPECT_EQ(to_html("a **bold", RenderFlag::RepairPartial), "<p>a <strong>bold</strong></p>\n");
  EXPECT_EQ(to_html("```js\ncode", RenderFlag::RepairPartial), "<pre><code class=\"language-js\">code\n</code></pre>\n");
}

// Combines the map with a full document, so the offsets must count from the start of the output,
// head included, and not from the body.
TEST(RenderFlags, SourceMapLocatesEveryCodeBlock) {
  const std::string markdown = "# T\n\n```js [src/a.js] {1,3-4}\nif (a < b) {}\n```\n\n    indented & code\n";
  const std::string all = to_html(markdown, RenderFlag::SourceMap | RenderFlag::FullDocument);
  // The first NUL is the separator: the HTML lies before it and the JSON map after it.
  const std::size_t nul = all.find('\0');
  ASSERT_NE(nul, std::string::npos);
  const std::string html = all.substr(0, nul);
  const std::string map = all.substr(nul + 1);
  // Read the offsets back out of the map and cut the code out of the HTML with them.
  std::vector<std::string> codes;
  // Each entry begins with its start offset, so this pattern finds one entry at a time, in
  // document order.
  for (std::size_t at = map.find("{\"s\":"); at != std::string::npos; at = map.find("{\"s\":", at + 1)) {
    // Skips the 5 characters of the pattern; stoul then reads digits and stops at the comma.
    const unsigned long s = std::stoul(map.substr(at + 5));
    // Searching from the current entry finds its own end offset, not that of an earlier one.
    const unsigned long e = std::stoul(map.substr(map.find("\"e\":", at) + 4));
    codes.push_back(html.substr(s, e - s));
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"if (a &lt; b) {}\n", "indented &amp; code\n"}));
  // The range 3-4 from the fence is written out in full, so {1,3-4} becomes [1,3,4].
  EXPECT_NE(map.find(",\"l\":\"js\",\"f\":\"src/a.js\",\"h\":[1,3,4]}"), std::string::npos) << map;
}

}  // namespace
