// The renderer driven straight through its callbacks, so each block, span and text kind is
// checked against the HTML it must produce independently of how the parser finds it.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "render_html.h"
#include "render_source_map.h"

namespace qolm {
namespace {

// A TextAttribute with storage: parts of a kind and their bytes.
class OwnedAttribute {
 public:
  // Joins the parts into one buffer and notes where each begins. The parts "a b" and "&amp;" give
  // the offsets 0, 3 and 8; an empty list gives the single offset 0.
  OwnedAttribute(std::initializer_list<std::pair<TextType, std::string_view>> parts = {}) {
    for (const auto& [kind, bytes] : parts) {
      kinds_.push_back(kind);
      // The offset is the buffer size before the append, which is where this part's bytes will
      // start.
      starts_.push_back(static_cast<uint32_t>(data_.size()));
      data_.append(bytes);
    }
    // The closing offset is the total size, so the end of part k can be read as the start of part
    // k + 1, the last part included.
    starts_.push_back(static_cast<uint32_t>(data_.size()));
  }
  // Not explicit, and delegates to the list form with a single part. An empty string still yields
  // one part, of length zero, unlike the default constructor, which yields none.
  OwnedAttribute(std::string_view plain) : OwnedAttribute({{TextType::PlainText, plain}}) {}

  // The result points into this object's members and owns nothing, so it is valid only while the
  // object lives and stays unchanged.
  TextAttribute get() const {
    // data() of an empty std::string is not null, so the test is needed to hand over a null
    // pointer when there are no bytes.
    return {data_.empty() ? nullptr : data_.data(), static_cast<uint32_t>(data_.size()), kinds_.data(),
            starts_.data()};
  }

 private:
  std::string data_;
  std::vector<TextType> kinds_;
  // One element longer than kinds_, because of the closing offset.
  std::vector<uint32_t> starts_;
};

// Borrows the characters; the groups passed in below are string literals, which outlive the render
// calls.
AttrText attrs(std::string_view text) { return {text.data(), static_cast<uint32_t>(text.size())}; }

using Script = std::function<void(HtmlRenderer&)>;

// Each call starts with a new output and renderer, so no state carries over between checks. The
// text is copied out because both are destroyed on return.
std::string render(const Script& script, uint32_t flags = 0, const HtmlRenderOptions* options = nullptr) {
  HtmlOutput out;
  HtmlRenderer renderer(out, flags, options);
  script(renderer);
  return std::string(out.text());
}

// Runs `script` inside a paragraph.
std::string render_inline(const Script& script, uint32_t flags = 0) {
  // The paragraph is why the expected strings of the inline tests open with <p> and end with </p>
  // and a line end.
  return render(
      [&](HtmlRenderer& r) {
        r.enter_block(BlockType::Paragraph, nullptr);
        script(r);
        r.leave_block(BlockType::Paragraph, nullptr);
      },
      flags);
}

// The reference is passed whole, with its & and semicolon, as a text piece of its own kind.
std::string render_entity(std::string_view reference, uint32_t flags = 0) {
  return render_inline([&](HtmlRenderer& r) { r.text(TextType::EntityRef, reference); }, flags);
}

// Zero, a surrogate (D800) and 1114112, one past the last code point 0x10FFFF, become U+FFFD. An
// unknown name stays as text with its & escaped. &lt; and &quot; are decoded and escaped again, so
// they come out as they went in, and &NotEqualTilde; yields two code points.
TEST(RenderEntities, DecodesReferencesInText) {
  struct Case {
    std::string_view reference;
    std::string expected;
  };
  for (const Case& c : {Case{"&#x41;", "A"}, Case{"&#65;", "A"}, Case{"&#0;", "\xEF\xBF\xBD"},
                        Case{"&#xD800;", "\xEF\xBF\xBD"}, Case{"&#1114112;", "\xEF\xBF\xBD"},
                        Case{"&copy;", "\xC2\xA9"}, Case{"&zz;", "&amp;zz;"}, Case{"&lt;", "&lt;"},
                        Case{"&quot;", "&quot;"}, Case{"&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8"},
                        Case{"&#x1F600;", "\xF0\x9F\x98\x80"}}) {
    EXPECT_EQ(render_entity(c.reference), "<p>" + c.expected + "</p>\n") << c.reference;
    // With the flag set, the same references pass through byte for byte, the unknown and the
    // out-of-range ones included.
    EXPECT_EQ(render_entity(c.reference, RenderFlag::VerbatimEntities), "<p>" + std::string(c.reference) + "</p>\n");
  }
}

// Entities are decoded before URL escaping: &eacute; becomes the bytes C3 A9 and then %C3%A9. A
// decoded & is not percent-encoded but HTML-escaped, a lone C3 byte is encoded as it stands, and
// NUL turns into the raw bytes of U+FFFD.
TEST(RenderEntities, DestinationsUseTheUrlEscaper) {
  // The NUL part gives its length explicitly, since a string_view built from the literal alone
  // would stop at the NUL and be empty.
  const OwnedAttribute destination{{TextType::PlainText, "a b"}, {TextType::EntityRef, "&amp;"},
                                   {TextType::EntityRef, "&eacute;"}, {TextType::PlainText, "'\xC3"},
                                   {TextType::NulChar, std::string_view("\0", 1)}};
  const LinkDetail link{destination.get(), OwnedAttribute().get(), nullptr, 0, 0};
  EXPECT_EQ(render_inline([&](HtmlRenderer& r) {
              r.enter_span(SpanType::Link, &link);
              r.leave_span(SpanType::Link, &link);
            }),
            "<p><a href=\"a%20b&amp;%C3%A9%27%C3\xEF\xBF\xBD\"></a></p>\n");
}

// Link attributes come out as href, title, then the attribute group. Wiki targets go through HTML
// escaping only, so the space in the page name stays a space and its quotes become &quot;, while
// the link destination gets %20.
TEST(RenderSpans, LinkImageAndWikiForms) {
  const OwnedAttribute dest("a b&c"), title("T"), src("p.png"), target("pic.png"), size("300"), page("My \"Page\"");
  // The 2 is the length of the group ".x" in bytes; a detail without a group has a null pointer
  // and 0.
  const LinkDetail link{dest.get(), title.get(), ".x", 2, 0};
  const LinkDetail image{src.get(), title.get(), nullptr, 0, 0};
  const WikiEmbedDetail embed{target.get(), size.get(), 0};
  // An empty size must leave out data-size altogether, not write it with an empty value.
  const WikiEmbedDetail bare_embed{target.get(), OwnedAttribute().get(), 0};
  const WikiLinkDetail wiki{page.get(), 0};
  EXPECT_EQ(render_inline([&](HtmlRenderer& r) {
              r.enter_span(SpanType::Link, &link);
              r.text(TextType::PlainText, "x");
              r.leave_span(SpanType::Link, &link);
              r.enter_span(SpanType::Image, &image);
              r.text(TextType::PlainText, "Alt");
              r.leave_span(SpanType::Image, &image);
              // Embeds get no text between enter and leave, so the element comes out empty.
              r.enter_span(SpanType::WikiEmbed, &embed);
              r.leave_span(SpanType::WikiEmbed, &embed);
              r.enter_span(SpanType::WikiEmbed, &bare_embed);
              r.leave_span(SpanType::WikiEmbed, &bare_embed);
              r.enter_span(SpanType::WikiLink, &wiki);
              r.text(TextType::PlainText, "p");
              r.leave_span(SpanType::WikiLink, &wiki);
            }),
            "<p><a href=\"a%20b&amp;c\" title=\"T\" class=\"x\">x</a>"
            "<img src=\"p.png\" alt=\"Alt\" title=\"T\">"
            "<x-wikiembed data-target=\"pic.png\" data-size=\"300\"></x-wikiembed>"
            "<x-wikiembed data-target=\"pic.png\"></x-wikiembed>"
            "<x-wikilink data-target=\"My &quot;Page&quot;\">p</x-wikilink></p>\n");
}

// Between entering and leaving the outer image, text goes into the alt attribute: tags, groups and
// the nested image's source and title disappear, and both kinds of break become one space. Thus a,
// break, b, break, <c> gives "a b &lt;c&gt;".
TEST(RenderSpans, ImageAltTextIsPlain) {
  const OwnedAttribute src("a.png"), inner("b.png");
  const LinkDetail image{src.get(), OwnedAttribute().get(), nullptr, 0, 0};
  const LinkDetail nested{inner.get(), OwnedAttribute("t").get(), nullptr, 0, 0};
  const AttrText group = attrs(".c");
  EXPECT_EQ(render_inline([&](HtmlRenderer& r) {
              r.enter_span(SpanType::Image, &image);
              r.text(TextType::PlainText, "a");
              r.text(TextType::HardBreak, "\n");
              r.enter_span(SpanType::Emphasis, &group);
              r.text(TextType::PlainText, "b");
              r.leave_span(SpanType::Emphasis, &group);
              r.text(TextType::SoftBreak, "\n");
              r.enter_span(SpanType::Image, &nested);
              r.text(TextType::PlainText, "<c>");
              // Leaving the inner image must not end the alt text, because the outer image is
              // still open.
              r.leave_span(SpanType::Image, &nested);
              r.leave_span(SpanType::Image, &image);
              // A hard break after the outer image writes <br> again, which shows that normal
              // output has resumed.
              r.text(TextType::HardBreak, "\n");
            }),
            "<p><img src=\"a.png\" alt=\"a b &lt;c&gt;\"><br>\n</p>\n");
}

// Runs the simple spans once without and once with a group, then the math and component spans,
// which have markup of their own.
TEST(RenderSpans, TagsWithAndWithoutAttributeGroups) {
  struct Case {
    SpanType kind;
    const char* open;
    const char* close;
  };
  const AttrText group = attrs("#i");
  // The opening tags lack their > so that the attribute can be inserted when the expected string
  // is built.
  for (const Case& c : {Case{SpanType::Emphasis, "<em", "</em>"}, Case{SpanType::Strong, "<strong", "</strong>"},
                        Case{SpanType::CodeSpan, "<code", "</code>"}, Case{SpanType::Strikethrough, "<del", "</del>"},
                        Case{SpanType::Underline, "<u", "</u>"}, Case{SpanType::Highlight, "<mark", "</mark>"},
                        Case{SpanType::AttrSpan, "<span", "</span>"}}) {
    // The cast gives both list elements the same pointer type; a bare nullptr would keep the list
    // type from being deduced.
    for (const AttrText* detail : {static_cast<const AttrText*>(nullptr), &group}) {
      const std::string expected = std::string("<p>") + c.open + (detail ? " id=\"i\"" : "") + ">x" + c.close + "</p>\n";
      EXPECT_EQ(render_inline([&](HtmlRenderer& r) {
                  r.enter_span(c.kind, detail);
                  r.text(TextType::PlainText, "x");
                  // The group is passed on leaving too, yet the closing tag must not repeat it.
                  r.leave_span(c.kind, detail);
                }),
                expected);
    }
  }
  const OwnedAttribute name("badge");
  // The 9 is the byte length of the group text, which is written as attributes of the <badge>
  // element.
  const InlineComponentDetail component{name.get(), "tone=warm", 9};
  EXPECT_EQ(render_inline([&](HtmlRenderer& r) {
              r.enter_span(SpanType::InlineMath, nullptr);
              r.text(TextType::MathText, "a<b");
              r.leave_span(SpanType::InlineMath, nullptr);
              r.enter_span(SpanType::DisplayMath, nullptr);
              r.leave_span(SpanType::DisplayMath, nullptr);
              r.enter_span(SpanType::InlineComponent, &component);
              r.leave_span(SpanType::InlineComponent, &component);
            }),
            "<p><x-equation>a&lt;b</x-equation><x-equation type=\"display\"></x-equation>"
            "<badge tone=\"warm\"></badge></p>\n");
}

// Covers block markup that depends on the detail passed in: the start number of an ordered list,
// the checkbox of a task item, the lowercased alert type in the class name and the slot name on
// the template.
TEST(RenderBlocks, ListsTasksAlertsAndSlots) {
  const BulletListDetail bullets{1, '-'};
  const OrderedListDetail ordered{3, 1, '.'};
  // The first field marks a task item and the second is its mark: 'X' gives a checked box, a space
  // an unchecked one. With the first field 0, the item is a plain <li>.
  const ListItemDetail checked{1, 'X', 4}, unchecked{1, ' ', 4}, plain{0, 0, 0};
  const OwnedAttribute alert_type("Warning_2"), slot_name("footer");
  EXPECT_EQ(render([&](HtmlRenderer& r) {
              r.enter_block(BlockType::BulletList, &bullets);
              for (const ListItemDetail* item : {&checked, &unchecked, &plain}) {
                r.enter_block(BlockType::ListItem, item);
                r.text(TextType::PlainText, "t");
                r.leave_block(BlockType::ListItem, item);
              }
              r.leave_block(BlockType::BulletList, &bullets);
              r.enter_block(BlockType::OrderedList, &ordered);
              r.leave_block(BlockType::OrderedList, &ordered);
              // The callbacks take the detail by address, so the attribute needs a named variable
              // that lasts from enter to leave.
              const TextAttribute type = alert_type.get();
              r.enter_block(BlockType::Alert, &type);
              r.leave_block(BlockType::Alert, &type);
              const TextAttribute slot = slot_name.get();
              r.enter_block(BlockType::Slot, &slot);
              r.leave_block(BlockType::Slot, &slot);
            }),
            "<ul>\n"
            "<li class=\"task-list-item\"><input type=\"checkbox\" class=\"task-list-item-checkbox\" disabled checked>t</li>\n"
            "<li class=\"task-list-item\"><input type=\"checkbox\" class=\"task-list-item-checkbox\" disabled>t</li>\n"
            "<li>t</li>\n</ul>\n"
            "<ol start=\"3\">\n</ol>\n"
            "<blockquote class=\"alert alert-warning_2\">\n</blockquote>\n"
            "<template name=\"footer\">\n</template>\n");
}

// Renders just the start of a table, with one column per dash count, and returns what follows the
// <table> line: the column group, or an empty string if there is none.
std::string render_table(std::vector<uint32_t> dashes) {
  const TableDetail table{static_cast<uint32_t>(dashes.size()), 1, 0, dashes.data()};
  // The table is never left, so no closing tag ends up in the result.
  std::string html = render([&](HtmlRenderer& r) { r.enter_block(BlockType::Table, &table); });
  return html.substr(std::string("<table>\n").size());
}

// Widths are shares of the dash total: 3 of 9 gives 33.333% and 6 of 9 gives 66.667%, with
// trailing zeros dropped, as in 25%. No group is written when the counts are equal, when one of
// them is zero, or when there are no columns.
TEST(RenderBlocks, TableColumnGroupFollowsTheDashes) {
  EXPECT_EQ(render_table({3, 6}),
            "<colgroup data-md-pcw=\"1\"><col data-md-dash=\"3\" style=\"width:33.333%\">"
            "<col data-md-dash=\"6\" style=\"width:66.667%\"></colgroup>\n");
  EXPECT_EQ(render_table({1, 1, 2}),
            "<colgroup data-md-pcw=\"1\"><col data-md-dash=\"1\" style=\"width:25%\">"
            "<col data-md-dash=\"1\" style=\"width:25%\"><col data-md-dash=\"2\" style=\"width:50%\"></colgroup>\n");
  EXPECT_EQ(render_table({3, 3, 3}), "");
  EXPECT_EQ(render_table({3, 0, 5}), "");
  EXPECT_EQ(render_table({}), "");
  // Rounded shares never spend the whole budget before the last column.
  std::vector<uint32_t> many(128, 1);
  // 127 columns of one dash face one of 4000000000. The total of 4000000127 still fits in 32 bits,
  // and each small share is about 0.000000025%, far below the three decimals written.
  many.back() = 4000000000u;
  const std::string group = render_table(many);
  EXPECT_NE(group.find("<col data-md-dash=\"4000000000\" style=\"width:"), std::string::npos);
  // A negative width would mean that the columns before had used up more than 100%.
  EXPECT_EQ(group.find("width:-"), std::string::npos);
}

// Header and data cells differ only in their tag. Unset alignment writes no attribute, which keeps
// it distinct from an explicit left.
TEST(RenderBlocks, CellAlignment) {
  std::string html = render([&](HtmlRenderer& r) {
    for (CellAlign align : {CellAlign::Unset, CellAlign::Left, CellAlign::Center, CellAlign::Right}) {
      const CellDetail cell{align};
      r.enter_block(BlockType::HeaderCell, &cell);
      r.leave_block(BlockType::HeaderCell, &cell);
      r.enter_block(BlockType::DataCell, &cell);
      r.leave_block(BlockType::DataCell, &cell);
    }
  });
  EXPECT_EQ(html,
            "<th></th>\n<td></td>\n<th align=\"left\"></th>\n<td align=\"left\"></td>\n"
            "<th align=\"center\"></th>\n<td align=\"center\"></td>\n<th align=\"right\"></th>\n<td align=\"right\"></td>\n");
}

// Feeds a component whose properties arrive in a YAML block straight after it is entered, followed
// by a body paragraph. The renderer cannot finish the start tag on entering the component, since
// the properties belong inside that tag.
void component_with_properties(HtmlRenderer& r, const ComponentDetail& component, std::string_view yaml) {
  r.enter_block(BlockType::Component, &component);
  // The YAML has to come before other content; the paragraph that follows already needs the start
  // tag closed.
  r.enter_block(BlockType::YamlBlock, nullptr);
  r.text(TextType::PlainText, yaml);
  r.leave_block(BlockType::YamlBlock, nullptr);
  r.enter_block(BlockType::Paragraph, nullptr);
  r.text(TextType::PlainText, "body");
  r.leave_block(BlockType::Paragraph, nullptr);
  r.leave_block(BlockType::Component, &component);
}

// The start tag lists the title, then the group, then the properties in YAML order. The YAML text
// itself never appears in the body.
TEST(RenderComponents, StartTagCarriesTitleGroupAndProperties) {
  const OwnedAttribute name("note");
  // The numbers are byte lengths: 5 for ".wide" and 8 for "Heads up".
  const ComponentDetail note{name.get(), ".wide", 5, "Heads up", 8};
  EXPECT_EQ(render([&](HtmlRenderer& r) { component_with_properties(r, note, "level: 2\n"); }),
            "<note title=\"Heads up\" class=\"wide\" level=\"2\">\n<p>body</p>\n</note>\n");
  // Collections are skipped whole and the keys after them kept; values are escaped.
  EXPECT_EQ(render([&](HtmlRenderer& r) {
              component_with_properties(r, note, "tags: [a, b]\nmeta:\n  x: 1\nsize: \"<big>\"\n");
            }),
            "<note title=\"Heads up\" class=\"wide\" size=\"&lt;big&gt;\">\n<p>body</p>\n</note>\n");
  // An alias value is no scalar: its pair is left out, the pairs after it are kept.
  EXPECT_EQ(render([&](HtmlRenderer& r) { component_with_properties(r, note, "a: &x 1\nb: *x\nc: 2\n"); }),
            "<note title=\"Heads up\" class=\"wide\" a=\"1\" c=\"2\">\n<p>body</p>\n</note>\n");
  // Broken YAML keeps the pairs read before the error.
  EXPECT_EQ(render([&](HtmlRenderer& r) { component_with_properties(r, note, "a: 1\nb: [\n"); }),
            "<note title=\"Heads up\" class=\"wide\" a=\"1\">\n<p>body</p>\n</note>\n");
}

// A start tag held back for possible properties must still come out when none arrive. Entering the
// tab writes out the waiting <card>, and leaving the empty tab writes <tab> before its closing
// tag.
TEST(RenderComponents, PendingTagIsFlushedByContentOrLeave) {
  const OwnedAttribute name("card"), inner_name("tab");
  const ComponentDetail card{name.get(), nullptr, 0, nullptr, 0};
  const ComponentDetail tab{inner_name.get(), nullptr, 0, nullptr, 0};
  EXPECT_EQ(render([&](HtmlRenderer& r) {
              r.enter_block(BlockType::Component, &card);
              r.enter_block(BlockType::Component, &tab);
              r.leave_block(BlockType::Component, &tab);
              r.leave_block(BlockType::Component, &card);
            }),
            "<card>\n<tab>\n</tab>\n</card>\n");
  // A long key is cut on a character boundary.
  const std::string key = std::string(254, 'k') + "\xC3\xA9";
  EXPECT_EQ(render([&](HtmlRenderer& r) { component_with_properties(r, card, key + ": v\n"); }),
            "<card " + std::string(254, 'k') + "=\"v\">\n<p>body</p>\n</card>\n");
}

// Renders a full document, optionally with front matter and one paragraph. Front matter is a YAML
// block directly inside the document, entered before the body, because its values belong in the
// head.
std::string render_document(std::string_view front_matter, const HtmlRenderOptions* options = nullptr,
                            bool with_paragraph = false) {
  return render(
      [&](HtmlRenderer& r) {
        r.enter_block(BlockType::Document, nullptr);
        // Empty front matter means no YAML block at all, not an empty one.
        if (!front_matter.empty()) {
          r.enter_block(BlockType::YamlBlock, nullptr);
          r.text(TextType::PlainText, front_matter);
          r.leave_block(BlockType::YamlBlock, nullptr);
        }
        if (with_paragraph) {
          r.enter_block(BlockType::Paragraph, nullptr);
          r.text(TextType::PlainText, "x");
          r.leave_block(BlockType::Paragraph, nullptr);
        }
        r.leave_block(BlockType::Document, nullptr);
      },
      RenderFlag::FullDocument, options);
}

// Builds the expected text up to <body>. The title is inserted as given, so callers pass it
// already escaped; extra holds the optional tags that follow the charset line.
std::string head(std::string_view title, std::string_view extra = "") {
  return "<!DOCTYPE html>\n<html>\n<head>\n<title>" + std::string(title) +
         "</title>\n<meta name=\"generator\" content=\"qolm\">\n<meta charset=\"UTF-8\">\n" + std::string(extra) +
         "</head>\n<body>\n";
}

// A title from the options beats the one in the front matter, and of two front matter titles the
// last wins. Front matter that is not a mapping leaves the title empty. The head and tail are
// written even for a document without content.
TEST(RenderDocument, HeadComesFromFrontMatterAndOptions) {
  const std::string tail = "</body>\n</html>\n";
  EXPECT_EQ(render_document(""), head("") + tail);
  EXPECT_EQ(render_document("title: Hello\n"), head("Hello") + tail);
  EXPECT_EQ(render_document("title: ''\n"), head("") + tail);
  EXPECT_EQ(render_document("title: A\ntitle: B & C\n"), head("B &amp; C") + tail);
  // YAML unescapes the value to Say "hi" first, and the quotes are then escaped again for the
  // attribute.
  EXPECT_EQ(render_document("description: \"Say \\\"hi\\\"\"\ntitle: T\n", nullptr, true),
            head("T", "<meta name=\"description\" content=\"Say &quot;hi&quot;\">\n") + "<p>x</p>\n" + tail);
  const HtmlRenderOptions options{"Given <title>", "style.css?a&b"};
  EXPECT_EQ(render_document("title: Ignored\n", &options),
            head("Given &lt;title&gt;", "<link rel=\"stylesheet\" href=\"style.css?a&amp;b\">\n") + tail);
  EXPECT_EQ(render_document("- not\n- a mapping\n"), head("") + tail);
}

// Offsets count bytes of the escaped HTML, from the first byte of the code to one past its last.
// The first opening tags take 37 bytes, with the quote in the class already grown to &quot;, and
// "a &lt; b" with its line end takes 9, giving 37 to 46.
TEST(RenderCodeBlocks, MapOffsetsCutOutTheEscapedCode) {
  // The quote, backslash, tab and control byte each need a different JSON escape in the map, while
  // the class attribute needs HTML escaping for the same language.
  const OwnedAttribute language("c\"s"), file("dir\\a\tb.c\x01");
  const uint32_t lines[] = {1, 3, 4};
  const CodeBlockDetail fenced{OwnedAttribute().get(), language.get(), '`', file.get(), nullptr, 0, lines, 3};
  const CodeBlockDetail indented{OwnedAttribute().get(), OwnedAttribute().get(), 0, OwnedAttribute().get(),
                                 nullptr, 0, nullptr, 0};
  HtmlOutput out;
  // Built by hand instead of through render(), because the test needs the renderer's block list
  // after the output is done.
  HtmlRenderer renderer(out, RenderFlag::SourceMap, nullptr);
  for (const CodeBlockDetail* code : {&fenced, &indented}) {
    renderer.enter_block(BlockType::CodeBlock, code);
    renderer.text(TextType::CodeText, "a < b\n");
    renderer.leave_block(BlockType::CodeBlock, code);
  }
  // Copied before the map is appended to the same output, so that html.size() marks where the map
  // begins.
  const std::string html(out.text());
  write_code_block_map(out, renderer.code_blocks());
  const std::string all(out.text());
  EXPECT_EQ(html,
            "<pre><code class=\"language-c&quot;s\">a &lt; b\n</code></pre>\n"
            "<pre><code>a &lt; b\n</code></pre>\n");
  ASSERT_EQ(renderer.code_blocks().size(), 2u);
  for (const CodeBlockMapEntry& entry : renderer.code_blocks()) {
    EXPECT_EQ(html.substr(entry.s, entry.e - entry.s), "a &lt; b\n");
  }
  // A NUL byte separates the HTML from the JSON. The second block has no language, file name or
  // highlighted lines, so its entry carries just the two offsets.
  EXPECT_EQ(all.substr(html.size()),
            std::string("\0", 1) + "[{\"s\":37,\"e\":46,\"l\":\"c\\\"s\",\"f\":\"dir\\\\a\\tb.c\\u0001\",\"h\":[1,3,4]},"
                                   "{\"s\":71,\"e\":80}]");
}

// Forty two-byte characters make 80 bytes and are cut to 62, which is 31 characters; 130 make 260
// bytes and are cut to 254, or 127 characters.
TEST(RenderCodeBlocks, MapCutsLanguageAndFileNameOnCharacterBoundaries) {
  // 63 and 255 bytes would end inside a two-byte character.
  std::string language, file;
  for (int k = 0; k < 40; ++k) language += "\xC3\xA9";
  for (int k = 0; k < 130; ++k) file += "\xC3\xA9";
  const OwnedAttribute language_attribute(language), file_attribute(file);
  const CodeBlockDetail code{OwnedAttribute().get(), language_attribute.get(), '`', file_attribute.get(),
                             nullptr, 0, nullptr, 0};
  HtmlOutput out;
  HtmlRenderer renderer(out, RenderFlag::SourceMap, nullptr);
  renderer.enter_block(BlockType::CodeBlock, &code);
  // A block left without text still gets its map entry.
  renderer.leave_block(BlockType::CodeBlock, &code);
  // ASSERT stops the test here, since the next lines index the first entry.
  ASSERT_EQ(renderer.code_blocks().size(), 1u);
  EXPECT_EQ(renderer.code_blocks()[0].language, language.substr(0, 62));
  EXPECT_EQ(renderer.code_blocks()[0].file_name, file.substr(0, 254));
}

}  // namespace
}  // namespace qolm
