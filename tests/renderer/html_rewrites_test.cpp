/*
 * Checks the passes that rewrite rendered HTML: source line markers turn into attributes, wiki
 * embeds into images or links, http-equiv into an inert attribute, and local image sources into
 * the /_img route. Passes that also run as stages get their input through run_stage, cut at each
 * position in turn, because a marker or tag may be split between two pieces. Such a stage has to
 * hold back an unfinished start until later text or the end settles it, so each run begins with a
 * fresh stage. The last tests pin the helpers for text and tags.
 */
#include "renderer/html_rewrites.h"

#include <gtest/gtest.h>

#include "renderer/html_text.h"
#include "renderer/whole_document_passes.h"

namespace quelto {
namespace {

TEST(ApplySourceLineAttrs, MarkersBecomeAttributesOfTheFollowingStartTag) {
  // The marker goes together with the white space behind it, and the attribute lands right after
  // the tag name, ahead of those already there: the h2 gets data-md-line before its id.
  EXPECT_EQ(apply_source_line_attrs("<!--__QUELTO_SL:3__-->\n<p>x</p><!--__QUELTO_SL:4__--> \t<h2 id=a>"),
            "<p data-md-line=\"3\">x</p><h2 data-md-line=\"4\" id=a>");
  // Any white space, Unicode's too, may stand between the marker and the tag.
  EXPECT_EQ(apply_source_line_attrs("<!--__QUELTO_SL:5__-->\n\xE3\x80\x80\r\n<li>"), "<li data-md-line=\"5\">");
  // Not followed by a start tag: the marker stays a comment.
  for (const char* html : {"<!--__QUELTO_SL:1__-->text", "<!--__QUELTO_SL:1__--></p>",
                           "<!--__QUELTO_SL:1__--><!--__QUELTO_SL:2__-->", "<!--__QUELTO_SL:x__--><p>",
                           "<!--__QUELTO_SL:1__-->\n\xC2text", "<!--__QUELTO_SL:1__-->\n<", "<!--__QUELTO_SL:1__-->",
                           "<!--__QUELTO_SL:12"}) {
    // The input must come back byte for byte, so white space after a marker may be dropped only
    // once a start tag is certain. A lone 0xC2 is an incomplete character, not white space, and a
    // "<" without a name is no tag.
    EXPECT_EQ(apply_source_line_attrs(html), html);
  }
  // The first marker is followed by another comment rather than a start tag, so it stays and only
  // the second, nearest one gives its number to the list.
  EXPECT_EQ(apply_source_line_attrs("<!--__QUELTO_SL:1__--><!--__QUELTO_SL:2__--><ul>"),
            "<!--__QUELTO_SL:1__--><ul data-md-line=\"2\">");
  EXPECT_EQ(apply_source_line_attrs("<!--__QUELTO_SL:1__--><p"), "<p data-md-line=\"1\"");  // the text ends in the name
}

TEST(RewriteWikiembeds, ImagesGetSizesOtherTargetsBecomeEmbedLinks) {
  // Sizes are all or nothing where a part is bad: "0x200" drops the valid height too, while "300"
  // alone sets just the width. The target is unescaped before it is percent-encoded, so "b&amp;c"
  // gives "b%26c" in src, while alt keeps the escaped form. An extension counts in either case and
  // even before "#frag"; a target without an image extension becomes a link.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {R"(<x-wikiembed data-target="photo.PNG" data-size="300x200"></x-wikiembed>)",
       R"(<img src="photo.PNG" alt="photo.PNG" data-wikiembed="1" width="300" height="200">)"},
      {R"(<x-wikiembed data-target="a.png" data-size="0x200"></x-wikiembed>)",
       R"(<img src="a.png" alt="a.png" data-wikiembed="1">)"},
      {R"(<x-wikiembed data-target="a.png" data-size="300"></x-wikiembed>)",
       R"(<img src="a.png" alt="a.png" data-wikiembed="1" width="300">)"},
      {R"(<x-wikiembed data-target="a.png" data-size="+3X-4"></x-wikiembed>)",
       R"(<img src="a.png" alt="a.png" data-wikiembed="1">)"},
      {R"(<x-wikiembed data-target="notes" data-size="300"></x-wikiembed>)",
       R"(<x-wikilink data-target="notes" data-embed="1">notes</x-wikilink>)"},
      {R"(<x-wikiembed data-target="a.png#frag"></x-wikiembed>)",
       R"(<img src="a.png%23frag" alt="a.png#frag" data-wikiembed="1">)"},
      {R"(x<x-wikiembed data-target="d/a b&amp;c.jpg"></x-wikiembed>y)",
       R"(x<img src="d%2Fa%20b%26c.jpg" alt="d/a b&amp;c.jpg" data-wikiembed="1">y)"},
      {R"(<x-wikiembed data-target="a.png"></x-wikiembed)", R"(<x-wikiembed data-target="a.png"></x-wikiembed)"},
  };
  // The last case lacks the final ">" of its end tag, so it is not an embed and stays as typed.
  for (const auto& c : cases) EXPECT_EQ(rewrite_wikiembeds(c.in), c.out) << c.in;
}

// Only the attribute name changes, to data-http-equiv; the other bytes of the tag stay, including
// its spacing and quotes. The name is matched in either case, but not inside the quoted content
// value, whose ">" does not end the tag either. A longer tag name such as metadata is left alone.
TEST(InertMetaRefresh, MetaTagsLoseHttpEquivWhereverThePiecesEnd) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {R"(<p><meta http-equiv="refresh" content="0;url=https://x.example/"></p>)",
       R"(<p><meta data-http-equiv="refresh" content="0;url=https://x.example/"></p>)"},
      {"<META\nHTTP-EQUIV=refresh CONTENT='0; url=/?tab=2'/>", "<META\ndata-http-equiv=refresh CONTENT='0; url=/?tab=2'/>"},
      {R"(<meta content="a>b http-equiv=x" http-equiv = 'refresh'>)",
       R"(<meta content="a>b http-equiv=x" data-http-equiv = 'refresh'>)"},
      {R"(<meta charset="utf-8"><metadata http-equiv=refresh>)", R"(<meta charset="utf-8"><metadata http-equiv=refresh>)"},
      {"<code>&lt;meta http-equiv=refresh&gt;</code>", "<code>&lt;meta http-equiv=refresh&gt;</code>"},
      {R"(<meta http-equiv="refresh" content="0)", R"(<meta http-equiv="refresh" content="0)"},  // never closed
      {"text <me", "text <me"},
  };
  for (const auto& c : cases) {
    // Both ends are included: cut 0 gives an empty first piece and a cut at the full size an empty
    // last one.
    for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
      InertMetaRefresh stage;
      EXPECT_EQ(run_stage(stage, c.in, {cut}), c.out) << c.in << " cut at " << cut;
    }
  }
}

// The pipeline turns markers into attributes first and rewrites embeds in the result: a marker before
// an embed takes the embed's tag name, and one inside an embed's target breaks the embed.
TEST(HtmlRewrites, MarkersThenEmbeds) {
  // The tag name is read up to the hyphen, so a marker right before an embed puts its attribute
  // after "x". The text then no longer holds the embed's opening, and the second pass leaves it.
  const std::string embed = R"(<x-wikiembed data-target="a.png" data-size="3x4"></x-wikiembed>)";
  const std::string image = R"(<img src="a.png" alt="a.png" data-wikiembed="1" width="3" height="4">)";
  const std::string link = R"(<x-wikiembed data-target="notes"></x-wikiembed>)";
  const std::string embed_link = R"(<x-wikilink data-target="notes" data-embed="1">notes</x-wikilink>)";
  const std::string marker = "<!--__QUELTO_SL:7__-->";
  const struct {
    std::string html;
    std::string expected;
  } cases[] = {
      {marker + "<p>" + embed + " and " + link + "</p>\n" + marker + "\n<h2>t</h2>",
       "<p data-md-line=\"7\">" + image + " and " + embed_link + "</p>\n<h2 data-md-line=\"7\">t</h2>"},
      {embed + marker + "<ul>" + marker + "text" + link,
       image + "<ul data-md-line=\"7\">" + marker + "text" + embed_link},
      {marker + embed, R"(<x data-md-line="7"-wikiembed data-target="a.png" data-size="3x4"></x-wikiembed>)"},
      {marker + marker + "<p>" + embed + embed + "</p>", marker + "<p data-md-line=\"7\">" + image + image + "</p>"},
      {"<x-wikiembed data-target=\"" + marker + "<p>\"></x-wikiembed>",
       R"(<x-wikiembed data-target="<p data-md-line="7">"></x-wikiembed>)"},
      {"plain <p>text</p>", "plain <p>text</p>"},
      {"", ""},
  };
  // The nesting fixes the order. With the passes swapped, a marker before an embed would meet a
  // finished img tag and give its number to that instead.
  for (const auto& c : cases) EXPECT_EQ(rewrite_wikiembeds(apply_source_line_attrs(c.html)), c.expected) << c.html;
}

// Tags of any length, at the very start and after text that earlier markers shortened, come out
// whole.
TEST(ApplySourceLineAttrs, TagsOfAnyLengthInPlace) {
  // The lengths lie on both sides of 16 and well past it, so a name copied in blocks of that size
  // would be tried below, at and above one block.
  for (const std::size_t length : {1, 15, 16, 17, 40}) {
    const std::string tag(length, 't');
    // With 13 digits the marker and its line feed take 35 bytes and the attribute 29, so the
    // output falls 6 bytes further behind the input with each marker.
    const std::string marked = "<!--__QUELTO_SL:1234567890123__-->\n<" + tag + ">";
    const std::string attributed = "<" + tag + " data-md-line=\"1234567890123\">";
    EXPECT_EQ(apply_source_line_attrs(marked + "x" + marked + marked), attributed + "x" + attributed + attributed)
        << length;
  }
}

// The HTML taken in as pieces that end at `cuts` (rising), then completed.
std::string attributed_in_pieces(std::string_view html, const std::vector<std::size_t>& cuts) {
  SourceLineAttributes attributes;
  return run_stage(attributes, html, cuts);
}

// HTML taken in piece by piece, cut anywhere (inside a marker, its digits, the white space after it,
// a character of that white space, the tag name), comes out as the whole HTML in one pass does.
TEST(SourceLineAttributes, PiecesCutAnywhereGiveTheWholePass) {
  const std::string marker = "<!--__QUELTO_SL:1234__-->";
  const std::string cases[] = {
      marker + "\n<p>x</p>" + marker + " \t<h2 id=a>" + marker + "\n\xE3\x80\x80\r\n<li>",
      marker + marker + "<ul>" + marker + "text" + marker + "</p>" + marker + "\n\xC2text",
      "a" + marker + "\n<" + std::string(40, 't') + ">b" + marker + "<p",
      "<p>\xE3\x80\x80" + marker + "\n\xE3\x80" + marker + "\n<!--__QUELTO_SL:",
      "<!--__QUELTO_SL:12__>" + marker.substr(0, 20) + "<!--__QUELTO_SL:7__-->\n<td>",
  };
  for (const std::string& html : cases) {
    // The whole pass is the yardstick here: this test proves that pieces agree with it, while the
    // tests above pin what it should give.
    const std::string whole = apply_source_line_attrs(html);
    std::vector<std::size_t> every_byte;
    for (std::size_t cut = 0; cut <= html.size(); ++cut) {
      EXPECT_EQ(attributed_in_pieces(html, {cut}), whole) << html << " cut at " << cut;
      every_byte.push_back(cut);
    }
    // The cuts run from 0 to the size, so each byte arrives as a piece of its own, between an
    // empty first and an empty last piece.
    EXPECT_EQ(attributed_in_pieces(html, every_byte), whole) << html << " byte by byte";
  }
}

TEST(WikiEmbeds, PiecesCutAnywhereGiveTheWholePass) {
  // The cases include an embed inside another's target and ones that break off in an attribute, a
  // size or the end tag. Text held back for these must still come out when the input ends.
  const std::string cases[] = {
      R"(x<x-wikiembed data-target="a.png" data-size="3x4"></x-wikiembed>y<x-wikiembed data-target="b"></x-wikiembed>)",
      R"(<x-wikiembed data-target="<x-wikiembed data-target="a.png"></x-wikiembed>"></x-wikiembed)",
      R"(<x-wikiembed data-target="a.png" data-siz></x-wikiembed><x-wikiembed data-target="c.png" data-size="1)",
      R"(<x-wikiembed data-target="a.png" data-size="1x2"></x-wikiemb)",
  };
  for (const std::string& html : cases) {
    const std::string whole = rewrite_wikiembeds(html);
    std::vector<std::size_t> every_byte;
    for (std::size_t cut = 0; cut <= html.size(); ++cut) {
      WikiEmbeds embeds;
      EXPECT_EQ(run_stage(embeds, html, {cut}), whole) << html << " cut at " << cut;
      every_byte.push_back(cut);
    }
    WikiEmbeds embeds;
    EXPECT_EQ(run_stage(embeds, html, every_byte), whole) << html << " byte by byte";
  }
}

TEST(RewriteImgSrcs, LocalSourcesGoToTheImageRoute) {
  // The folder is put before a relative path only when that has a directory part: "img/a.png"
  // becomes "/docs/img/a.png", but a bare "a.png" is passed on alone. Escapes are decoded before
  // encoding, so "my%20pic.png" does not turn into "my%2520pic.png". A source already on the route
  // stays, which keeps a second rewrite from wrapping it again.
  const std::filesystem::path folder = "/docs";
  const struct {
    const char* src;
    bool with_folder;
    const char* expected;
  } cases[] = {
      {"http://x/a.png", true, "http://x/a.png"},
      {"https://x/a.png", true, "https://x/a.png"},
      {"data:image/png;base64,AA", true, "data:image/png;base64,AA"},
      {"//cdn/a.png", true, "//cdn/a.png"},
      {"/_img?src=a", true, "/_img?src=a"},
      {"", true, ""},
      {"C:\\pics\\a.png", true, "/_img?src=C%3A%5Cpics%5Ca.png"},
      {"img/a.png", true, "/_img?src=%2Fdocs%2Fimg%2Fa.png"},
      {"img/a.png", false, "/_img?src=img%2Fa.png"},
      {"a.png", true, "/_img?src=a.png"},
      {"a&amp;b.png", true, "/_img?src=a%26b.png"},
      {"my%20pic.png", true, "/_img?src=my%20pic.png"},
      {"FILE:///x/a.png", true, "/_img?src=FILE%3A%2F%2F%2Fx%2Fa.png"},
      {"/abs/a.png", true, "/_img?src=%2Fabs%2Fa.png"},
  };
  for (const auto& c : cases) {
    const std::string html = std::string("<p><img alt=\"x\" src=\"") + c.src + "\"></p>";
    const std::string expected = std::string("<p><img alt=\"x\" src=\"") + c.expected + "\"></p>";
    EXPECT_EQ(rewrite_img_srcs(html, c.with_folder ? std::optional(folder) : std::nullopt), expected) << c.src;
    // A page whose sources all stay is served as it stands: it lists no rewrite.
    EXPECT_EQ(img_src_rewrites(html, folder).empty(), std::string_view(c.src) == c.expected) << c.src;
  }
  // The first src attribute after a word boundary counts, as does nothing outside <img> tags.
  EXPECT_EQ(rewrite_img_srcs("<imgx src=\"a.png\"><img data-src=\"b.png\">", std::nullopt),
            "<imgx src=\"a.png\"><img data-src=\"/_img?src=b.png\">");
}

// An <img> without a source does not hide the sources of the tags after it, however many there are.
TEST(RewriteImgSrcs, TagsWithoutSourcesAreSkippedInOnePass) {
  std::string run;
  for (int i = 0; i < 50000; ++i) run += "<img ";
  EXPECT_EQ(rewrite_img_srcs(run + "><img alt=\"a\"><img src=\"b.png\">", std::nullopt),
            run + "><img alt=\"a\"><img src=\"/_img?src=b.png\">");
  // The one source after the long run belongs to a single match and is rewritten once, not once
  // for each opener before it.
  EXPECT_EQ(rewrite_img_srcs(run + "src=\"a.png\">", std::nullopt), run + "src=\"/_img?src=a.png\">");
  // The value runs to the next quote, wherever that is, so it takes in the second tag up to "src="
  // and only the text after that quote stays.
  EXPECT_EQ(rewrite_img_srcs("<img src=\"a.png><img src=\"b.png", std::nullopt),
            "<img src=\"/_img?src=a.png%3E%3Cimg%20src%3D\"b.png");
  // The last source has no closing quote, so there is no complete value to rewrite.
  EXPECT_EQ(rewrite_img_srcs("<img alt=\"q><img src=\"a.png", std::nullopt), "<img alt=\"q><img src=\"a.png");
}

TEST(HtmlText, UnescapeAndMarks) {
  // Unescaping is a single pass: "&amp;lt;" ends as "&lt;", not as "<". An entity it does not
  // handle, such as "&copy;", stays.
  EXPECT_EQ(unescape_html_text("&amp;lt; &lt;b&gt; &quot;&#39; &copy;"), "&lt; <b> \"' &copy;");
  // Marks are removed one character at a time, without parsing links, so the link's target stays
  // behind its text as "linkx".
  EXPECT_EQ(strip_markdown_marks("  ## **Bold** [link](x)\n\t> quote!  "), "Bold linkx quote");
  // The final argument picks the last occurrence of the tag when true and the first when false; a
  // missing tag gives nullopt rather than unchanged text.
  EXPECT_EQ(insert_before_tag("a</b>c</b>", "</b>", "X", true), "a</b>cX</b>");
  EXPECT_EQ(insert_before_tag("a</b>c</b>", "</b>", "X", false), "aX</b>c</b>");
  EXPECT_EQ(insert_before_tag("abc", "</b>", "X", false), std::nullopt);
  EXPECT_EQ(insert_after_body_open("<html><body class=x><p>", "S"), "<html><body class=x>S<p>");
  EXPECT_EQ(insert_after_body_open("<p>no body</p>", "S"), "<p>no body</p>");
}

// A ">" inside a quoted attribute value does not close the tag; a quote of the other kind inside a
// value does not open one.
TEST(HtmlText, TagCloseSkipsQuotedValues) {
  constexpr std::size_t npos = std::string_view::npos;
  const struct {
    std::string_view html;
    std::size_t close;
  } cases[] = {{"<p>", 2},
               {R"(<a href="x>y">)", 13},
               {"<a title='a>b' x=\"it's\">", 23},
               {R"(<a title="it's">z>)", 15},
               {R"(<a title="open>)", npos},
               {"<a b", npos}};
  // The search starts at 1, just past the "<", and the result is the index of the closing ">", or
  // npos when a quote or the tag stays open.
  for (const auto& c : cases) EXPECT_EQ(find_tag_close(c.html, 1), c.close) << c.html;
}

}  // namespace
}  // namespace quelto
