// Block structure: containers, leaves and the engine's block extensions, under the system's flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/callback_trace.h"

namespace qolm::testing {
namespace {

// The three strings of a case are its label, the Markdown and the trace expected for it. In a
// trace, blocks and spans appear as tags, ordinary text stands bare, and other text kinds are in
// braces, such as {SoftBreak} or {CodeText:x}. Cases that depend on different flags, or on the
// log, call render_trace or trace directly, because every case passed here runs under
// kSystemFlags.
void expect_all(const std::vector<TraceCase>& cases) { expect_traces(cases, kSystemFlags); }

// Front matter is tied to the very first line of the input. One blank line before it is enough to
// make the first dashes a thematic break, and the second dashes then underline "title: x" as a
// depth 2 heading. That fallback is why the failing cases expect a break followed by a heading.
TEST(BlockStructure, FrontMatter) {
  // The block's text keeps its line ends but leaves out both dash lines. In the last case "..." is
  // therefore content, and the block runs on to the next "---". In the unclosed case no second
  // dash line exists to act as an underline, so "title: x" stays a paragraph that ends at the
  // blank line.
  expect_all({
      {"at the start", "---\ntitle: x\n---\npara", "<YamlBlock>title: x\n</YamlBlock><Paragraph>para</Paragraph>"},
      {"not on the first line", "\n---\ntitle: x\n---\npara",
       "<ThematicBreak></ThematicBreak><Heading depth=2>title: x</Heading><Paragraph>para</Paragraph>"},
      // Only spaces may follow the closing dashes; without a closing line it is no front matter.
      {"tab after closing dashes", "---\ntitle: x\n---\t\npara",
       "<ThematicBreak></ThematicBreak><Heading depth=2>title: x</Heading><Paragraph>para</Paragraph>"},
      {"never closed", "---\ntitle: x\n\n# h", "<ThematicBreak></ThematicBreak><Paragraph>title: x</Paragraph><Heading depth=1>h</Heading>"},
      {"dots do not close", "---\na: 1\n...\n---\n", "<YamlBlock>a: 1\n...\n</YamlBlock>"},
  });
  // With no flags set, the same kind of input at the very start is plain Markdown, so front matter
  // depends on a flag and not just on position.
  EXPECT_EQ(render_trace("---\na: 1\n---\n", 0), "<ThematicBreak></ThematicBreak><Heading depth=2>a: 1</Heading>");
}

// A closing line needs at least as many colons as the opening one: "::card" is closed by ":::",
// while "::" inside ":::note" is paragraph text. The closing line also works where it does not
// continue the containers between. An unindented "::" closes the component inside a list item, and
// a "::" without ">" leaves the surrounding quote open, so "> y" still joins it. Neither an
// opening line nor a slot line can interrupt a paragraph.
TEST(BlockStructure, Components) {
  // An attribute shown as "-" was not given. In the indented case, the lines inside b give up four
  // columns. "      - x" keeps two, which puts the item's content at column four; "        y" also
  // keeps four and so belongs to the item; "    z" keeps none and continues y's paragraph lazily.
  // The line "  ::" is indented less than b, yet it still closes b, and the last "::" closes a.
  expect_all({
      {"title, attributes, properties and a slot", "::card Title {.x}\n---\nk: v\n---\n#footer\nbody\n:::",
       "<Component name=card attrs='.x' title='Title'><YamlBlock>k: v\n</YamlBlock>"
       "<Slot name=footer><Paragraph>body</Paragraph></Slot></Component>"},
      {"unclosed properties are Markdown", "::card\n---\nk: v\nbody",
       "<Component name=card attrs=- title=-><ThematicBreak></ThematicBreak><Paragraph>k: v{SoftBreak}body</Paragraph></Component>"},
      {"no indented code inside", "::note\n        indented\n::",
       "<Component name=note attrs=- title=-><Paragraph>indented</Paragraph></Component>"},
      {"indented components take their indentation only from lines indented that far",
       "  ::a\n    ::b\n      - x\n\n        y\n    z\n  ::\n::",
       "<Component name=a attrs=- title=-><Component name=b attrs=- title=-><BulletList tight=0 bullet=-><ListItem>"
       "<Paragraph>x</Paragraph><Paragraph>y{SoftBreak}z</Paragraph></ListItem></BulletList></Component></Component>"},
      {"a shorter colon line does not close", ":::note\ntext\n::\n:::\nafter",
       "<Component name=note attrs=- title=-><Paragraph>text{SoftBreak}::</Paragraph></Component><Paragraph>after</Paragraph>"},
      {"after paragraph text it is text", "para\n::note\ntext", "<Paragraph>para{SoftBreak}::note{SoftBreak}text</Paragraph>"},
      {"brace without its closing brace", "::note {x\n", "<Paragraph>::note {x</Paragraph>"},
      {"a slot line after paragraph text is text", "::tabs\na\n#two",
       "<Component name=tabs attrs=- title=-><Paragraph>a{SoftBreak}#two</Paragraph></Component>"},
      {"a later slot closes the earlier one", "::tabs\n#one\na\n\n#two\nb\n::",
       "<Component name=tabs attrs=- title=-><Slot name=one><Paragraph>a</Paragraph></Slot>"
       "<Slot name=two><Paragraph>b</Paragraph></Slot></Component>"},
      {"properties only come first: after a slot dashes are Markdown", "::c\n#s\n---\na: 1\n---\nx\n::",
       "<Component name=c attrs=- title=-><Slot name=s><ThematicBreak></ThematicBreak><Heading depth=2>a: 1</Heading>"
       "<Paragraph>x</Paragraph></Slot></Component>"},
      {"a closing line closes a component inside a container it does not continue", "- ::note\n  x\n::\ny",
       "<BulletList tight=1 bullet=-><ListItem><Component name=note attrs=- title=-><Paragraph>x</Paragraph></Component>"
       "</ListItem></BulletList><Paragraph>y</Paragraph>"},
      {"the closing line keeps the containers around the component", "> ::note\n> x\n::\n> y",
       "<Quote><Component name=note attrs=- title=-><Paragraph>x</Paragraph></Component><Paragraph>y</Paragraph></Quote>"},
  });
}

// The marker line is consumed, and the alert takes the place of the quote instead of nesting in
// it. A marker on a later line of the quote is ordinary text.
TEST(BlockStructure, Alerts) {
  // The type is reported as spelled, with no case folding, and it need not be a known word:
  // "Tip-2_x" passes through with its digit, hyphen and underscore.
  expect_all({
      {"lower-case type", "> [!note]\n> body", "<Alert name=note><Paragraph>body</Paragraph></Alert>"},
      {"mixed type", "> [!Tip-2_x]\n> body", "<Alert name=Tip-2_x><Paragraph>body</Paragraph></Alert>"},
      {"only on the first line", "> text\n> [!NOTE]", "<Quote><Paragraph>text{SoftBreak}[!NOTE]</Paragraph></Quote>"},
  });
  // Without the flag, the marker is left as literal paragraph text, since no link definition gives
  // the brackets a meaning.
  EXPECT_EQ(render_trace("> [!NOTE]\n> body", 0), "<Quote><Paragraph>[!NOTE]{SoftBreak}body</Paragraph></Quote>");
}

// A row is split at its pipes only after code spans and wiki links have claimed theirs. A
// construct that turns out to be incomplete claims nothing: "``x" has no closing run of two
// backticks, and "[[x|y]" lacks its second closing bracket, so the pipes in both cases separate
// cells.
TEST(BlockStructure, Tables) {
  // Shared by the cases whose header is "a" and "b" with default alignment. Cases with an aligned
  // or a third column spell out their own header, because the alignment is repeated on each cell
  // of its column.
  const std::string head = "<TableHead><TableRow><HeaderCell>a</HeaderCell><HeaderCell>b</HeaderCell></TableRow></TableHead>";
  // The dashes value counts the dashes of each delimiter cell without its colons, so "--|:-:"
  // gives 2,1. Rows are fitted to the column count: "1" gains an empty second cell, and "1|2|3"
  // loses its third. The number after @ is the target's byte offset in the whole input: the two
  // lines "a|b" and "-|-" take eight bytes, "![[" takes three more, and so "i.png" is at 11.
  expect_all({
            {"last paragraph line is the header", "one\na | b\n--|:-:\n1 | 2",
       "<Paragraph>one</Paragraph><Table columns=2 head=1 body=1 dashes=2,1>"
       "<TableHead><TableRow><HeaderCell>a</HeaderCell><HeaderCell align=center>b</HeaderCell></TableRow></TableHead>"
       "<TableBody><TableRow><DataCell>1</DataCell><DataCell align=center>2</DataCell></TableRow></TableBody></Table>"},
      // An empty segment between two pipes is an empty cell: cells never shift left.
      {"adjacent pipes", "| a | b | c |\n|---|---|---|\n| 1 || 3 |",
       "<Table columns=3 head=1 body=1 dashes=3,3,3><TableHead><TableRow><HeaderCell>a</HeaderCell><HeaderCell>b</HeaderCell>"
       "<HeaderCell>c</HeaderCell></TableRow></TableHead><TableBody><TableRow><DataCell>1</DataCell><DataCell></DataCell>"
       "<DataCell>3</DataCell></TableRow></TableBody></Table>"},
      {"missing and surplus cells", "a|b\n-|-:\n1\n1|2|3",
       "<Table columns=2 head=1 body=2 dashes=1,1><TableHead><TableRow><HeaderCell>a</HeaderCell><HeaderCell align=right>b"
       "</HeaderCell></TableRow></TableHead><TableBody><TableRow><DataCell>1</DataCell><DataCell align=right></DataCell>"
       "</TableRow><TableRow><DataCell>1</DataCell><DataCell align=right>2</DataCell></TableRow></TableBody></Table>"},
      {"pipes in code spans and escaped pipes", "a|b\n-|-\n`x|y`|\\|",
       "<Table columns=2 head=1 body=1 dashes=1,1>" + head +
           "<TableBody><TableRow><DataCell><CodeSpan>{CodeText:x|y}</CodeSpan></DataCell><DataCell>|</DataCell></TableRow></TableBody></Table>"},
      {"an unclosed backtick run hides no pipe", "a|b\n-|-\n``x|`y`|",
       "<Table columns=2 head=1 body=1 dashes=1,1>" + head +
           "<TableBody><TableRow><DataCell>``x</DataCell><DataCell><CodeSpan>{CodeText:y}</CodeSpan></DataCell></TableRow>"
           "</TableBody></Table>"},
      {"no body rows", "a|b\n-|-", "<Table columns=2 head=1 body=0 dashes=1,1>" + head + "</Table>"},
      {"the pipe of a wiki link or embed belongs to it", "a|b\n-|-\n![[i.png|200]] | [[P|x]]",
       "<Table columns=2 head=1 body=1 dashes=1,1>" + head +
           "<TableBody><TableRow><DataCell><WikiEmbed target='i.png' size='200'@11></WikiEmbed></DataCell>"
           "<DataCell><WikiLink target='P'@27>x</WikiLink></DataCell></TableRow></TableBody></Table>"},
      {"a code span in the label keeps the link", "a|b\n-|-\n[[P|`]]`]] | c",
       "<Table columns=2 head=1 body=1 dashes=1,1>" + head +
           "<TableBody><TableRow><DataCell><WikiLink target='P'@10><CodeSpan>{CodeText:]]}</CodeSpan></WikiLink></DataCell>"
           "<DataCell>c</DataCell></TableRow></TableBody></Table>"},
      {"brackets that make no wiki link hide no pipe", "a|b\n-|-\n[[x|y]",
       "<Table columns=2 head=1 body=1 dashes=1,1>" + head +
           "<TableBody><TableRow><DataCell>[[x</DataCell><DataCell>y]</DataCell></TableRow></TableBody></Table>"},
  });
  // With tables off, the delimiter row is just the paragraph's second line.
  EXPECT_EQ(render_trace("a|b\n-|-", 0), "<Paragraph>a|b{SoftBreak}-|-</Paragraph>");
  // With tables on but wiki links off, the brackets protect nothing and the pipe splits the row,
  // so the cell splitter has to follow the same flags as the inline parser.
  EXPECT_EQ(render_trace("a|b\n-|-\n[[x|y]]", ParseFlag::Tables),
            "<Table columns=2 head=1 body=1 dashes=1,1>" + head +
                "<TableBody><TableRow><DataCell>[[x</DataCell><DataCell>y]]</DataCell></TableRow></TableBody></Table>");
}

// Checks both sides of the limit of 128 columns. Past it the whole construct falls back to
// paragraph text; it is not cut down to 128 columns.
TEST(BlockStructure, TableColumnLimit) {
  std::string delimiter;
  // Each "|-" is one column, and no pipe is needed at the end, so this makes 129 columns.
  for (int i = 0; i < 129; ++i) delimiter += "|-";
  TraceOptions options;
  options.flags = kSystemFlags;
  // Uses trace instead of render_trace because the log matters here as well as the events. The
  // header is the single cell "a", so the table at the limit also shows that a header may have
  // fewer cells than the delimiter row.
  const Trace over = trace("a\n" + delimiter, options);
  EXPECT_EQ(over.events, "<Paragraph>a{SoftBreak}" + delimiter + "</Paragraph>");
  // Comparing the whole log makes a repeated message fail as well as a missing one.
  EXPECT_EQ(over.log, std::vector<std::string>{"Suppressing table (column_count >128)"});
  // Dropping the first two characters removes one column and leaves exactly 128.
  const Trace at_limit = trace("a\n" + delimiter.substr(2), options);
  // The space after 128 keeps a longer number, such as 1280, from matching.
  EXPECT_NE(at_limit.events.find("<Table columns=128 "), std::string::npos);
  EXPECT_TRUE(at_limit.log.empty());
}

// Covers how the info string is divided and how much indentation code lines lose. The info string
// is also reported whole, beside the parts taken from it. A fence value of 0 marks indented code,
// which has no fence character.
TEST(BlockStructure, FencedCodeInfo) {
  // Marked lines are expanded, so {1,3-5} gives 1,3,4,5, while {2,9-7,4} stops at the descending
  // range and gives only 2. Indentation is counted in columns. Under a fence indented by two, the
  // tab before y spans four columns, of which two are removed and two come back as spaces. In
  // "\t\t  code" the two nested items take the first tab's four columns, indented code takes the
  // second tab's, and two spaces remain.
  expect_all({
      {"language, file name, marked lines and meta", "``` js [main.js] {1,3-5} extra\nx\n```",
       "<CodeBlock fence=` info='js [main.js] {1,3-5} extra' language='js' file='main.js' meta='extra' marked=1,3,4,5>"
       "{CodeText:x\n}</CodeBlock>"},
      {"descending range stops the list", "```js {2,9-7,4}\nx\n```",
       "<CodeBlock fence=` info='js {2,9-7,4}' language='js' marked=2>{CodeText:x\n}</CodeBlock>"},
      {"escapes and entities in the info string", "~~~ a\\_b&amp; [x\\]y]\n~~~",
       "<CodeBlock fence=~ info='a_b{&amp;} [x]y]' language='a_b{&amp;}' file='x]y'></CodeBlock>"},
      {"indented code keeps inner indentation", "    a\n\n      b\n\n",
       "<CodeBlock fence=0>{CodeText:a\n\n  b\n}</CodeBlock>"},
      {"fence indentation removed, tabs as columns", "  ```\n    x\n\ty\n  ```",
       "<CodeBlock fence=`>{CodeText:  x\n  y\n}</CodeBlock>"},
      {"indentation taken by nested items, tabs as columns", "- - a\n\n\t\t  code",
       "<BulletList tight=1 bullet=-><ListItem><BulletList tight=0 bullet=-><ListItem><Paragraph>a</Paragraph>"
       "<CodeBlock fence=0>{CodeText:  code\n}</CodeBlock></ListItem></BulletList></ListItem></BulletList>"},
      {"unclosed fence runs to the end", "```\na\n\nb", "<CodeBlock fence=`>{CodeText:a\n\nb\n}</CodeBlock>"},
      // Only the columns the indentation takes are spaces; the rest of the line keeps its tabs.
      {"a tab beyond indented code's four columns stays", "    \tt\n", "<CodeBlock fence=0>{CodeText:\tt\n}</CodeBlock>"},
      {"tabs in fenced code stay", "```\n\tfoo\tbar\n  \tx\n```", "<CodeBlock fence=`>{CodeText:\tfoo\tbar\n  \tx\n}</CodeBlock>"},
      {"a tab after an item's indentation stays", "- ```\n  \tx\n  ```",
       "<BulletList tight=1 bullet=-><ListItem><CodeBlock fence=`>{CodeText:\tx\n}</CodeBlock></ListItem></BulletList>"},
      {"a blank line in an item's fence gives up the item's indentation", "- ```\n  a\n    \n   \n  ```",
       "<BulletList tight=1 bullet=-><ListItem><CodeBlock fence=`>{CodeText:a\n  \n \n}</CodeBlock></ListItem></BulletList>"},
      {"trailing blank lines with tabs leave indented code", "    a\n    \t\n\nb",
       "<CodeBlock fence=0>{CodeText:a\n}</CodeBlock><Paragraph>b</Paragraph>"},
  });
}

// In a tight list an item's own text comes without Paragraph tags; in a loose one it is wrapped.
// The value is part of the list's opening tag, so it must be settled before the first item is
// reported: in "- a", "- b", blank, "- c", the blank comes after two items and still wraps the
// first. Paragraphs inside a quote or component keep their tags even when the list around them is
// tight.
TEST(BlockStructure, ListTightness) {
  // A blank loosens the list whose items or item content it separates, not the lists further out.
  // In "- - a", blanks, "b", both paragraphs belong to the inner item, so the inner list is loose
  // and the outer stays tight. A blank before a nested list does not count, nor does one after the
  // last item. An item without content stays empty even in a loose list, with no empty paragraph
  // added.
  expect_all({
      {"nested item after a blank keeps the outer list tight", "- a\n\n  - b\n- c",
       "<BulletList tight=1 bullet=-><ListItem>a<BulletList tight=1 bullet=-><ListItem>b</ListItem></BulletList></ListItem>"
       "<ListItem>c</ListItem></BulletList>"},
      {"sibling after a blank loosens", "- a\n- b\n\n- c",
       "<BulletList tight=0 bullet=-><ListItem><Paragraph>a</Paragraph></ListItem><ListItem><Paragraph>b</Paragraph>"
       "</ListItem><ListItem><Paragraph>c</Paragraph></ListItem></BulletList>"},
      {"blank inside a quote loosens nothing", "* a\n  > b\n  >\n* c",
       "<BulletList tight=1 bullet=*><ListItem>a<Quote><Paragraph>b</Paragraph></Quote></ListItem><ListItem>c</ListItem>"
       "</BulletList>"},
      {"trailing blank line", "- a\n- b\n\nafter",
       "<BulletList tight=1 bullet=-><ListItem>a</ListItem><ListItem>b</ListItem></BulletList><Paragraph>after</Paragraph>"},
      {"blank lines inside a nested item", "- - a\n\n\n    b",
       "<BulletList tight=1 bullet=-><ListItem><BulletList tight=0 bullet=-><ListItem><Paragraph>a</Paragraph>"
       "<Paragraph>b</Paragraph></ListItem></BulletList></ListItem></BulletList>"},
      {"blank lines inside a component inside an item", "- ::note\n\n\n  x\n  ::\n- b",
       "<BulletList tight=1 bullet=-><ListItem><Component name=note attrs=- title=-><Paragraph>x</Paragraph></Component>"
       "</ListItem><ListItem>b</ListItem></BulletList>"},
      {"empty item then a blank keeps the list", "* a\n*\n\n* c",
       "<BulletList tight=0 bullet=*><ListItem><Paragraph>a</Paragraph></ListItem><ListItem></ListItem><ListItem>"
       "<Paragraph>c</Paragraph></ListItem></BulletList>"},
  });
}

// A list opens with its first item and closes with the item no sibling follows, also where lists
// nested in one another end on the same line.
TEST(BlockStructure, ListsOpenAndCloseWithTheirItems) {
  // One line can end several lists: in the first case "- d" closes the lists of c and b before it
  // opens the next outer item. In the second, indentation picks the depth, with four columns
  // continuing the innermost list and two the middle one. The checkbox case has two boxes at
  // different depths, and each must stay with its own item: x is at byte 3, and the inner box's
  // space at byte 20, after the six bytes of the first line, two spaces, nine digits, a dot, a
  // space and the bracket.
  expect_all({
      {"inner lists close where an outer sibling begins", "- a\n  - b\n    - c\n- d",
       "<BulletList tight=1 bullet=-><ListItem>a<BulletList tight=1 bullet=-><ListItem>b<BulletList tight=1 bullet=->"
       "<ListItem>c</ListItem></BulletList></ListItem></BulletList></ListItem><ListItem>d</ListItem></BulletList>"},
      {"siblings at every depth of one nest", "- - - a\n    - b\n  - c\n- d",
       "<BulletList tight=1 bullet=-><ListItem><BulletList tight=1 bullet=-><ListItem><BulletList tight=1 bullet=->"
       "<ListItem>a</ListItem><ListItem>b</ListItem></BulletList></ListItem><ListItem>c</ListItem></BulletList>"
       "</ListItem><ListItem>d</ListItem></BulletList>"},
      {"a list ends with its quote; the next one is new", "> - a\n> - b\n- c",
       "<Quote><BulletList tight=1 bullet=-><ListItem>a</ListItem><ListItem>b</ListItem></BulletList></Quote>"
       "<BulletList tight=1 bullet=-><ListItem>c</ListItem></BulletList>"},
      {"another bullet starts another list", "- a\n+ b",
       "<BulletList tight=1 bullet=-><ListItem>a</ListItem></BulletList><BulletList tight=1 bullet=+><ListItem>b"
       "</ListItem></BulletList>"},
      {"a first item holds its list's start and its own checkbox", "- [x]\n  123456789. [ ] b\n- c",
       "<BulletList tight=1 bullet=-><ListItem task=x@3><OrderedList start=123456789 tight=1 delimiter=.>"
       "<ListItem task= @20>b</ListItem></OrderedList></ListItem><ListItem>c</ListItem></BulletList>"},
      {"a blank between inner siblings loosens the inner list only", "1. a\n   * c\n\n   * d\n2. b",
       "<OrderedList start=1 tight=1 delimiter=.><ListItem>a<BulletList tight=0 bullet=*><ListItem><Paragraph>c"
       "</Paragraph></ListItem><ListItem><Paragraph>d</Paragraph></ListItem></BulletList></ListItem><ListItem>b"
       "</ListItem></OrderedList>"},
  });
}

// The task value is the character found in the box, so x and X stay distinct and an open box shows
// a space.
TEST(BlockStructure, TaskItems) {
  // The number after @ is that character's byte offset in the whole input. The first line takes 11
  // bytes, so the second box's space is at 11 + 3 = 14, and the third line starts at 22, which
  // puts X at 25. The box must be followed by a blank or the end of the line: "- [X]" is a task,
  // "- [x]done" is text.
  expect_all({
      {"checked and open", "- [x] done\n- [ ] open\n- [X]",
       "<BulletList tight=1 bullet=-><ListItem task=x@3>done</ListItem><ListItem task= @14>open</ListItem>"
       "<ListItem task=X@25></ListItem></BulletList>"},
      {"no space after the box", "- [x]done", "<BulletList tight=1 bullet=-><ListItem>[x]done</ListItem></BulletList>"},
  });
}

// Whether "===" is an underline depends on the paragraph text collected before it, not on the line
// alone.
TEST(BlockStructure, SetextAndMath) {
  // While "$$" is still open, the "===" line belongs to the formula, and line ends inside it turn
  // into spaces, giving " a === ". In the last case the definition uses up the whole paragraph, so
  // there is nothing left to underline: "===" starts a new paragraph, and "[a]" on the next line
  // resolves against the definition.
  expect_all({
      {"underline", "a\n==", "<Heading depth=1>a</Heading>"},
      {"open display math is no heading", "$$\na\n===\n$$", "<Paragraph><DisplayMath>{MathText: a === }</DisplayMath></Paragraph>"},
      {"closed display math is", "$$a$$\n===", "<Heading depth=1><DisplayMath>{MathText:a}</DisplayMath></Heading>"},
      {"definitions take the whole heading", "[a]: /u\n===\n[a]",
       "<Paragraph>==={SoftBreak}<Link dest='/u'>a</Link></Paragraph>"},
  });
}

// The kinds are numbered as in CommonMark, and each has its own end condition. A blank line that
// ends a block is not part of its text, whereas a line that holds an end marker is.
TEST(BlockStructure, HtmlBlocks) {
  // Where no block may start, the tag is still parsed as inline raw HTML, as with "<span>" inside
  // the paragraph. "<script/>" goes the same way: the slash keeps it from opening a raw text
  // block, and as an opening tag of that name it is not accepted as kind 7 either.
  expect_all({
      {"kind 6 ends at a blank line", "<div>\n*a*\n\n*b*", "<HtmlBlock>{RawHtml:<div>\n*a*\n}</HtmlBlock><Paragraph><Emphasis>b</Emphasis></Paragraph>"},
      {"comment ends on its line", "<!-- x -->\ntext", "<HtmlBlock>{RawHtml:<!-- x -->\n}</HtmlBlock><Paragraph>text</Paragraph>"},
      {"kind 7 cannot interrupt a paragraph", "a\n<span>\nb", "<Paragraph>a{SoftBreak}{RawHtml:<span>}{SoftBreak}b</Paragraph>"},
      // The raw text tags are kept from kind 7 only as opening tags.
      {"a raw text closing tag alone starts a block", "</script>\n*a*\n\n</PRE>\n\n<script/>",
       "<HtmlBlock>{RawHtml:</script>\n*a*\n}</HtmlBlock><HtmlBlock>{RawHtml:</PRE>\n}</HtmlBlock>"
       "<Paragraph>{RawHtml:<script/>}</Paragraph>"},
  });
}

// End conditions anywhere in a line, and verbatim lines reported whole whatever their line ends.
TEST(BlockStructure, HtmlBlockEndsAndLines) {
  // The line with the end marker is taken to its end, so " b" after "-->" is still raw HTML and
  // the next line starts afresh. Every reported line ends in a line feed, even when the input's
  // last line has none, and a lone carriage return counts as a line end. Inside an item only the
  // item's own indentation is removed: "    x" loses two columns and keeps two. The blank line in
  // the last case does not end the block, because a comment waits for "-->".
  expect_all({
      {"end condition in the middle of a line", "<!-- a --> b\ntext",
       "<HtmlBlock>{RawHtml:<!-- a --> b\n}</HtmlBlock><Paragraph>text</Paragraph>"},
      {"only \"-->\" ends a comment", "<!-- a -- > b >\nc -->\nd",
       "<HtmlBlock>{RawHtml:<!-- a -- > b >\nc -->\n}</HtmlBlock><Paragraph>d</Paragraph>"},
      {"raw text closing tag in any case", "<script>\nx </SCRIPT> y\nz",
       "<HtmlBlock>{RawHtml:<script>\nx </SCRIPT> y\n}</HtmlBlock><Paragraph>z</Paragraph>"},
      {"a closing tag with a blank before \">\" does not end", "<style>\n</style >\n</style>\nz",
       "<HtmlBlock>{RawHtml:<style>\n</style >\n</style>\n}</HtmlBlock><Paragraph>z</Paragraph>"},
      {"instruction, declaration and CDATA", "<?a\nb ?> c\n<!X\n>\n<![CDATA[\n]] >\n]]>\nz",
       "<HtmlBlock>{RawHtml:<?a\nb ?> c\n}</HtmlBlock><HtmlBlock>{RawHtml:<!X\n>\n}</HtmlBlock>"
       "<HtmlBlock>{RawHtml:<![CDATA[\n]] >\n]]>\n}</HtmlBlock><Paragraph>z</Paragraph>"},
      {"carriage returns become line feeds", "<div>\r\na\rb\r\n\r\nc",
       "<HtmlBlock>{RawHtml:<div>\na\nb\n}</HtmlBlock><Paragraph>c</Paragraph>"},
      {"last line without a line end", "<div>\na", "<HtmlBlock>{RawHtml:<div>\na\n}</HtmlBlock>"},
      {"lines inside a quote", "> <div>\n> a\n\nb",
       "<Quote><HtmlBlock>{RawHtml:<div>\na\n}</HtmlBlock></Quote><Paragraph>b</Paragraph>"},
      {"indentation beyond the item's", "- <div>\n    x\n  y",
       "<BulletList tight=1 bullet=-><ListItem><HtmlBlock>{RawHtml:<div>\n  x\ny\n}</HtmlBlock></ListItem></BulletList>"},
      {"tabs stay, blank lines give up the item's indentation", "- <!--\n  \tx\n    \n  -->",
       "<BulletList tight=1 bullet=-><ListItem><HtmlBlock>{RawHtml:<!--\n\tx\n  \n-->\n}</HtmlBlock></ListItem></BulletList>"},
  });
  // The flag turns off blocks only; the tag is still recognised inline. The final line end is
  // dropped here, as at the end of any paragraph.
  EXPECT_EQ(render_trace("<div>\n", ParseFlag::NoHtmlBlocks), "<Paragraph>{RawHtml:<div>}</Paragraph>");
}

// Sets each flag alone, so that the effect seen cannot come from a combination.
TEST(BlockStructure, InterfaceFlags) {
  // Accepts a heading without the space that CommonMark requires after "#".
  EXPECT_EQ(render_trace("#a", ParseFlag::LenientHeadings), "<Heading depth=1>a</Heading>");
  // The same input with the flags argument left out, to show that the heading above is due to the
  // flag.
  EXPECT_EQ(render_trace("#a"), "<Paragraph>#a</Paragraph>");
  // Four columns would otherwise start indented code; here they are dropped as a paragraph's
  // leading blanks.
  EXPECT_EQ(render_trace("    a", ParseFlag::NoIndentedCode), "<Paragraph>a</Paragraph>");
  // The run of space, tab and space between the letters becomes a single space.
  EXPECT_EQ(render_trace("a \t b", ParseFlag::CollapseSpaces), "<Paragraph>a b</Paragraph>");
}

}  // namespace
}  // namespace qolm::testing
