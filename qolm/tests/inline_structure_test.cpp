// Inline structure: delimiter runs, links, math, wiki links, components, attributes and breaks,
// under the system's flags unless a case says otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/callback_trace.h"

namespace qolm::testing {
namespace {

// Each case gives its name, the Markdown and the expected trace. The expected text leaves out the
// enclosing Paragraph tags; their name is handed to expect_traces instead.
void expect_paragraphs(const std::vector<TraceCase>& cases, uint32_t flags = kSystemFlags) {
  expect_traces(cases, flags, "Paragraph");
}

std::string repeated(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

TEST(InlineStructure, DelimiterRuns) {
  // In the rule of three, the middle run of "*a**b*" could both open and close, and 1 + 2 is a
  // multiple of three, so it pairs with neither neighbour and stays text. In "***a** b*" the first
  // closer takes the two inner marks of the opener, which leaves one mark for the last closer;
  // that is why Strong lies inside Emphasis. Tildes do not split this way: a run of two cannot
  // close a run of one, so "~a~~ b~" pairs its outer tildes around the text.
  expect_paragraphs({
      {"underline replaces emphasis for underscores", "_a_ __b__ *c* **d**",
       "<Underline>a</Underline> <Underline><Underline>b</Underline></Underline> <Emphasis>c</Emphasis> <Strong>d</Strong>"},
      {"rule of three", "*a**b*", "<Emphasis>a**b</Emphasis>"},
      {"closer splits the longer run", "***a** b*", "<Emphasis><Strong>a</Strong> b</Emphasis>"},
      {"CJK before an opening quotation mark", "这是**「强调」**了", "这是<Strong>「强调」</Strong>了"},
      {"strikethrough inside a word; three tildes are text", "a~~b~~c ~~~x~~~ ~y~",
       "a<Strikethrough>b</Strikethrough>c ~~~x~~~ <Strikethrough>y</Strikethrough>"},
      {"tilde runs pair by length", "~a~~ b~", "<Strikethrough>a~~ b</Strikethrough>"},
      {"highlight needs exactly two", "=a= ==b== ===c===", "=a= <Highlight>b</Highlight> ===c==="},
      {"highlight holds emphasis", "==a *b*==", "<Highlight>a <Emphasis>b</Emphasis></Highlight>"},
      {"intraword underscores", "snake_case_name", "snake_case_name"},
      // Runs whose node holds nothing else, after nodes of other kinds: the spans take the right
      // siblings and the used-up runs print nothing.
      {"closer alone after code", "**a `c`**", "<Strong>a <CodeSpan>{CodeText:c}</CodeSpan></Strong>"},
      {"closer alone and partly used", "**a *b `c`***",
       "<Strong>a <Emphasis>b <CodeSpan>{CodeText:c}</CodeSpan></Emphasis></Strong>"},
  });
  // A run of over a million marks keeps its length apart from its record.
  const std::string long_run = repeated("*", 1 << 20);
  // A pair of two marks is taken from the 1048576, and the 1048574 left over must come out as text
  // on the outer side of the span.
  const std::string long_run_left = repeated("*", (1 << 20) - 2);
  // In the last case the two marks between letters can open as well as close, so the rule of three
  // applies: 1048576 + 2 = 1048578 is a multiple of three while 2 is not, and nothing pairs. In
  // the first case the closer ends the text and cannot open, so the rule does not apply and the
  // same lengths do pair. A run length cut short would change these results.
  expect_paragraphs({
      {"very long opener", long_run + "a**", long_run_left + "<Strong>a</Strong>"},
      {"very long closer", "**a" + long_run, "<Strong>a</Strong>" + long_run_left},
      {"very long opener keeps its length for the rule of three", long_run + "a**b", long_run + "a**b"},
  });
  // Without extension flags underscores give Emphasis and Strong just as asterisks do, and no
  // Underline.
  EXPECT_EQ(render_trace("_a_ __b__", 0), "<Paragraph><Emphasis>a</Emphasis> <Strong>b</Strong></Paragraph>");
  EXPECT_EQ(render_trace("~~a~~ ==b==", 0), "<Paragraph>~~a~~ ==b==</Paragraph>");
}

TEST(InlineStructure, Math) {
  // The content of a formula is reported as one raw text, so marks and backticks inside it open
  // nothing. A line end becomes one space, and with the two spaces before it "$a  \nb$" holds
  // three, not a hard break. A letter before the opening dollar stops it, but a CJK character does
  // not count as such a letter. A closer looks for an opener of its own kind: "\\)" passes over
  // the waiting "\\[", which then stays in the formula as text.
  expect_paragraphs({
      {"a letter before the dollar", "a$b$", "a$b$"},
      {"a CJK character before the dollar", "中$c$", "中<InlineMath>{MathText:c}</InlineMath>"},
      {"display dollars drop inner marks", "$$a *b* `c`$$", "<DisplayMath>{MathText:a *b* `c`}</DisplayMath>"},
      {"line ends become spaces", "$a  \nb$", "<InlineMath>{MathText:a   b}</InlineMath>"},
      {"backslash forms", "\\(x\\) \\[y\\]", "<InlineMath>{MathText:x}</InlineMath> <DisplayMath>{MathText:y}</DisplayMath>"},
      {"unpaired backslash opener prints its bracket", "\\(x and \\[z", "(x and [z"},
      {"closer skips the other bracket kind", "\\(a \\[b\\)", "<InlineMath>{MathText:a \\[b}</InlineMath>"},
      {"opener alone after a span, and sharing text", "*a*$b$ x $c$",
       "<Emphasis>a</Emphasis><InlineMath>{MathText:b}</InlineMath> x <InlineMath>{MathText:c}</InlineMath>"},
  });
  // With the flags off, "\\(" is an ordinary backslash escape, so only the bracket is printed.
  EXPECT_EQ(render_trace("$a$ \\(b\\)", 0), "<Paragraph>$a$ (b)</Paragraph>");
}

TEST(InlineStructure, WikiLinks) {
  // The longest target accepted; one more byte turns the whole construct back into text.
  const std::string target100 = repeated("a", 100);
  // The number after @ is the byte offset of the target in the source. In "[[Page|]] [[a *b*]]"
  // the first link takes bytes 0 to 8 and the second opens at 10, so its target starts at 12. A
  // pipe splits target from label only outside code and when not escaped: "[[a`|`b|c]]" splits at
  // its second pipe. In "[[d\\|e]]" nothing splits; the target loses the backslash, while the
  // shown text keeps it. A delimiter run in the target cannot pair with one in the label, so both
  // asterisks of "[[x*|y*]]" are text.
  expect_paragraphs({
      {"label keeps its formatting", "x [[Page|label *em*]]", "x <WikiLink target='Page'@4>label <Emphasis>em</Emphasis></WikiLink>"},
      {"empty label shows the target", "[[Page|]] [[a *b*]]",
       "<WikiLink target='Page'@2>Page</WikiLink> <WikiLink target='a *b*'@12>a *b*</WikiLink>"},
      {"embed with and without a size", "![[img.png|200]] ![[img.png]]",
       "<WikiEmbed target='img.png' size='200'@3></WikiEmbed> <WikiEmbed target='img.png' size=''@20></WikiEmbed>"},
      {"100-byte target", "[[" + target100 + "]]", "<WikiLink target='" + target100 + "'@2>" + target100 + "</WikiLink>"},
      {"101-byte target is text", "[[" + target100 + "a]]", "[[" + target100 + "a]]"},
      {"no line end in the target", "[[a\nb]]", "[[a{SoftBreak}b]]"},
      {"a pipe in code or escaped ends no target", "[[a`|`b|c]] [[d\\|e]]",
       "<WikiLink target='a`|`b'@2>c</WikiLink> <WikiLink target='d|e'@14>d\\|e</WikiLink>"},
      {"the pipe shares its text with delimiter runs", "[[x*|y*]] [[a|*b*]]",
       "<WikiLink target='x*'@2>y*</WikiLink> <WikiLink target='a'@12><Emphasis>b</Emphasis></WikiLink>"},
      {"pipe after code; text and spans before the link", "*e* x [[a `b` c|d]]",
       "<Emphasis>e</Emphasis> x <WikiLink target='a `b` c'@8>d</WikiLink>"},
  });
  EXPECT_EQ(render_trace("[[Page]]", 0), "<Paragraph>[[Page]]</Paragraph>");
  // The offset counts from the start of the document and includes the quote marker: the target is
  // byte 4 of "> [[P]]".
  EXPECT_EQ(render_trace("> [[P]]", kSystemFlags), "<Quote><Paragraph><WikiLink target='P'@4>P</WikiLink></Paragraph></Quote>");
}

TEST(InlineStructure, Links) {
  expect_paragraphs({
      {"inline link with title", "[a](/u \"t\")", "<Link dest='/u' title='t'>a</Link>"},
      {"escapes and entities in destinations", "[a](/u\\*&amp;)", "<Link dest='/u*{&amp;}'>a</Link>"},
      {"image text is its content", "![alt *x*](i.png)", "<Image dest='i.png'>alt <Emphasis>x</Emphasis></Image>"},
      {"no link inside a link", "[a [b](/x)](/y)", "[a <Link dest='/x'>b</Link>](/y)"},
      {"link text cut out of a run of text after a span", "*a* b[c](u) d",
       "<Emphasis>a</Emphasis> b<Link dest='u'>c</Link> d"},
      {"attribute span", "[text]{.red}", "<AttrSpan attrs='.red'>text</AttrSpan>"},
      {"angle autolinks", "<http://a.b> <me@x.org>",
       "<Link dest='http://a.b' auto>http://a.b</Link> <Link dest='mailto:me@x.org' auto>me@x.org</Link>"},
      {"bare autolinks", "see www.example.com/a_b. and https://x.org/(a)) and me@mail.com.",
       "see <Link dest='http://www.example.com/a_b' auto>www.example.com/a_b</Link>. and "
       "<Link dest='https://x.org/(a)' auto>https://x.org/(a)</Link>) and <Link dest='mailto:me@mail.com' auto>me@mail.com</Link>."},
      {"no bare autolink inside a link", "[www.a.com](/u)", "<Link dest='/u'>www.a.com</Link>"},
      // A no-break space (C2 A0) ends a bare link as a whole character, never after its first byte.
      {"bare autolinks end on character boundaries", "http://a.b/c\u00a0d www.x.y/\u00a0 https://\u00e9.fr/\u00a0",
       "<Link dest='http://a.b/c' auto>http://a.b/c</Link>\u00a0d <Link dest='http://www.x.y/' auto>www.x.y/</Link>\u00a0 "
       "<Link dest='https://\u00e9.fr/' auto>https://\u00e9.fr/</Link>\u00a0"},
      {"underscores in the last two domain segments of a www run", "www.www.a_b www.a_www.z",
       "www.www.a_b www.a_<Link dest='http://www.z' auto>www.z</Link>"},
      {"raw html and entities", "<span class=\"x\">t</span> &amp; &#x41; &bogus",
       "{RawHtml:<span class=\"x\">}t{RawHtml:</span>} {EntityRef:&amp;} {EntityRef:&#x41;} &bogus"},
      {"code spans", "`` a`b `` ` ` ```x``", "<CodeSpan>{CodeText:a`b}</CodeSpan> <CodeSpan>{CodeText: }</CodeSpan> ```x``"},
  });
  // With the default flags of render_trace a bare address stays text, while raw HTML is still
  // recognised.
  EXPECT_EQ(render_trace("www.a.com <b>"), "<Paragraph>www.a.com {RawHtml:<b>}</Paragraph>");
  // Destinations and titles are packed together in growing blocks: many of them, and one larger
  // than any block, keep their texts.
  std::string links;
  std::string expected;
  // Each destination holds an escaped underscore, so its parsed text differs from the source
  // bytes: "/u7\\_x" must come out as "/u7_x". The number in each text shows up any mix-up between
  // links.
  for (int i = 0; i < 400; ++i) {
    const std::string n = std::to_string(i);
    links += "[" + n + "](/u" + n + "\\_x \"t" + n + "\") ";
    expected += "<Link dest='/u" + n + "_x' title='t" + n + "'>" + n + "</Link> ";
  }
  // 70001 bytes with the slash, placed after the 400 small links so that it meets storage already
  // in use.
  const std::string long_destination = "/" + repeated("d", 70000);
  links += "[l](" + long_destination + ")";
  expected += "<Link dest='" + long_destination + "'>l</Link>";
  EXPECT_EQ(render_trace(links), "<Paragraph>" + expected + "</Paragraph>");
  // Switching inline HTML off leaves the tag as plain text.
  EXPECT_EQ(render_trace("a <b>", ParseFlag::NoInlineHtml), "<Paragraph>a <b></Paragraph>");
}

TEST(InlineStructure, TrailingAttributes) {
  // Braces belong to the span that ends right before them, the outermost one if several end there.
  // They are taken as raw text up to the matching brace, so spans and braces inside are swallowed:
  // in "*a*{x *b*{y} z}" no second Emphasis is reported. If the matching brace lies within a span
  // that goes on beyond it, as in "*a*{x **y}** z", taking it would cut that span in two, so the
  // braces stay text. An inner pair is then judged on its own, which is how "b" keeps {y} when the
  // outer braces fail.
  expect_paragraphs({
      {"after emphasis, code, links and strikethrough", "*em*{.cls} `c`{#i} [l](u){a=1} ~~s~~{x}",
       "<Emphasis attrs='.cls'>em</Emphasis> <CodeSpan attrs='#i'>{CodeText:c}</CodeSpan> "
       "<Link dest='u' attrs='a=1'>l</Link> <Strikethrough attrs='x'>s</Strikethrough>"},
      {"outermost span of the run", "***a***{x}", "<Emphasis attrs='x'><Strong>a</Strong></Emphasis>"},
      {"nested braces", "*a*{b {c}}", "<Emphasis attrs='b {c}'>a</Emphasis>"},
      {"not after math or wiki links", "$a${x} [[P]]{y}",
       "<InlineMath>{MathText:a}</InlineMath>{x} <WikiLink target='P'@9>P</WikiLink>{y}"},
      {"unclosed brace", "*a*{x", "<Emphasis>a</Emphasis>{x"},
      {"braces closing inside a later span", "*a*{x **y}** z", "<Emphasis>a</Emphasis>{x <Strong>y}</Strong> z"},
      {"one after another", "*a*{x}*b*{y}", "<Emphasis attrs='x'>a</Emphasis><Emphasis attrs='y'>b</Emphasis>"},
      {"the outer of two takes the inner with its text", "*a*{x *b*{y} z}", "<Emphasis attrs='x *b*{y} z'>a</Emphasis>"},
      {"the outer closing where the inner does", "*a*{*b*{y}}", "<Emphasis attrs='*b*{y}'>a</Emphasis>"},
      {"the inner takes its own when the outer cannot", "*a*{x *b*{y} **z}**",
       "<Emphasis>a</Emphasis>{x <Emphasis attrs='y'>b</Emphasis> <Strong>z}</Strong>"},
      {"many waiting on a span that ends beyond them", "*a*{*b*{*c*{**}}}**",
       "<Emphasis>a</Emphasis>{<Emphasis>b</Emphasis>{<Emphasis>c</Emphasis>{<Strong>}}}</Strong>"},
      {"after a span whose opener had its node alone", "`c`*a*{x} y",
       "<CodeSpan>{CodeText:c}</CodeSpan><Emphasis attrs='x'>a</Emphasis> y"},
      {"on an image inside a link", "[![i](s 't'){a} *e*{b}](u){c}",
       "<Link dest='u' attrs='c'><Image dest='s' title='t' attrs='a'>i</Image> <Emphasis attrs='b'>e</Emphasis></Link>"},
      {"on reference links and autolinks", "[r]{a} [x][r]{b} <http://h.i>{c}\n\n[r]: /d 't'",
       "<Link dest='/d' title='t' attrs='a'>r</Link> <Link dest='/d' title='t' attrs='b'>x</Link> "
       "<Link dest='http://h.i' attrs='c' auto>http://h.i</Link>"},
  });
  // Without the flag, the braces after a span are ordinary text.
  EXPECT_EQ(render_trace("*a*{x}", 0), "<Paragraph><Emphasis>a</Emphasis>{x}</Paragraph>");
}

TEST(InlineStructure, InlineComponents) {
  std::string seventeen;
  std::string expected;
  // The first sixteen components of the paragraph are recognised and the next is left as written.
  // The Markdown gets a space after every piece, the expected text only after the first sixteen,
  // so the last space is cut off where the case is built.
  for (int i = 1; i <= 17; ++i) {
    seventeen += ":c[" + std::to_string(i) + "] ";
    expected += i <= 16 ? "<InlineComponent name=c attrs=->" + std::to_string(i) + "</InlineComponent> "
                        : ":c[17]";
  }
  // In a trace, attrs=- means that no attributes were taken. A name with a hyphen is a component
  // by itself, whereas ":plain" would need brackets or braces. Brackets and braces both have to
  // close on their own line. When the braces after closed brackets do not, only they fall back to
  // text: ":a[b]{c" is still a component, and the search goes on to find ":d-e" behind it.
  expect_paragraphs({
      {"bracketed with attributes", "x :tag[**a**]{k=v}", "x <InlineComponent name=tag attrs='k=v'><Strong>a</Strong></InlineComponent>"},
      {"empty forms", ":badge{color=red} :x-y and :plain text",
       "<InlineComponent name=badge attrs='color=red'></InlineComponent> <InlineComponent name=x-y attrs=-></InlineComponent>"
       " and :plain text"},
      {"not after a letter", "a:b[c]", "a:b[c]"},
      {"brackets must close on the line", ":a[b\nc]", ":a[b{SoftBreak}c]"},
      {"braces after the brackets must close", ":a[b]{c :d-e[f]{g}",
       "<InlineComponent name=a attrs=->b</InlineComponent>{c <InlineComponent name=d-e attrs='g'>f</InlineComponent>"},
      {"inside a link", "[:a[b]{c} :d{e}](u)",
       "<Link dest='u'><InlineComponent name=a attrs='c'>b</InlineComponent> <InlineComponent name=d attrs='e'></InlineComponent></Link>"},
      {"braces must close on the line", ":a{x}\n:b{y\n} :c{z}",
       "<InlineComponent name=a attrs='x'></InlineComponent>{SoftBreak}:b{y{SoftBreak}} "
       "<InlineComponent name=c attrs='z'></InlineComponent>"},
      {"seventeenth is text", seventeen.substr(0, seventeen.size() - 1), expected},
  });
}

TEST(InlineStructure, LineBreaks) {
  // The spaces have to touch the line end to make a hard break, so a tab between them undoes it.
  // Inside code no break is reported: the line end becomes a space, which gives three in a row
  // after the two already there.
  expect_paragraphs({
      {"two spaces or a backslash", "a  \nb\nc\\\nd", "a{HardBreak}b{SoftBreak}c{HardBreak}d"},
      {"spaces then a tab make no hard break", "a  \t\nb", "a{SoftBreak}b"},
      {"trailing spaces in code spans stay", "`a  \nb`", "<CodeSpan>{CodeText:a   b}</CodeSpan>"},
      {"raw html keeps its line end", "<a\nhref=\"x\">", "{RawHtml:<a\nhref=\"x\">}"},
  });
  // With this flag a plain line end is reported as a hard break, with no spaces or backslash
  // before it.
  expect_paragraphs({{"every soft break is hard", "a\nb", "a{HardBreak}b"}}, ParseFlag::HardSoftBreaks);
}

}  // namespace
}  // namespace qolm::testing
