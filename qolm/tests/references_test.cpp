// Link reference definitions: recognition, folded-label lookup and the expansion budget.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/callback_trace.h"

namespace qolm::testing {
namespace {

TEST(References, DefinitionsAndLookup) {
  // Each character takes three bytes in UTF-8, so the label is 2997 bytes long but 999 characters:
  // it resolves only when the limit counts characters.
  std::string cjk999;
  for (int i = 0; i < 999; ++i) cjk999 += "字";
  std::string many;  // enough labels that the table grows several times
  // Labels run from l0 to l39 with their own number as destination, so [l40] is the first one
  // without a definition and stays literal.
  for (int i = 0; i < 40; ++i) many += "[l" + std::to_string(i) + "]: /" + std::to_string(i) + "\n";
  expect_traces({
      {"first definition wins, labels fold case and spaces", "[Foo  Bar]: /one\n[foo bar]: /two\n\n[FOO BAR]",
       "<Paragraph><Link dest='/one'>FOO BAR</Link></Paragraph>"},
      {"full case folding", "[Straße]: /s\n\n[STRASSE]", "<Paragraph><Link dest='/s'>STRASSE</Link></Paragraph>"},
      {"a paragraph of definitions disappears", "[a]: /a\n[b]: /b 'B'\n\n[a][b]",
       "<Paragraph><Link dest='/b' title='B'>a</Link></Paragraph>"},
      {"title on the next line", "[a]: /u\n  \"T\"\n\n[a]", "<Paragraph><Link dest='/u' title='T'>a</Link></Paragraph>"},
      {"text after the title keeps the destination", "[a]: /u\n\"T\" x\n\n[a]",
       "<Paragraph>\"T\" x</Paragraph><Paragraph><Link dest='/u'>a</Link></Paragraph>"},
      {"trailing space inside the label is part of it", "[a ]: /u\n\n[a] [a ]",
       "<Paragraph>[a] <Link dest='/u'>a </Link></Paragraph>"},
      {"a 1000-character label is no label", "[" + std::string(1000, 'x') + "]: /u",
       "<Paragraph>[" + std::string(1000, 'x') + "]: /u</Paragraph>"},
      {"the limit counts characters, not bytes", "[" + cjk999 + "]: /u\n\n[" + cjk999 + "]",
       "<Paragraph><Link dest='/u'>" + cjk999 + "</Link></Paragraph>"},
      {"collapsed and full forms", "[a]: /u\n\n[a][] [x][a] [x][none]",
       "<Paragraph><Link dest='/u'>a</Link> <Link dest='/u'>x</Link> [x][none]</Paragraph>"},
      {"many definitions, the first of a label still wins", many + "[L3]: /dup\n\n[l3] [l39] [l40]",
       "<Paragraph><Link dest='/3'>l3</Link> <Link dest='/39'>l39</Link> [l40]</Paragraph>"},
      {"multi-line title keeps its line end", "[a]: /u 'x\ny'\n\n[a]", "<Paragraph><Link dest='/u' title='x\ny'>a</Link></Paragraph>"},
  }, kSystemFlags);
}

// The input is 407 bytes of definition and 160 bytes of uses, 567 together, which gives a budget
// of 9072. Forty uses would cost 16040, so expansion has to stop part of the way through.
TEST(References, BudgetStopsExpansion) {
  // The definition costs 1 + 0 + 400 bytes; the budget is 16 times the text size.
  const std::string definition = "[x]: /" + std::string(399, 'd') + "\n\n";
  std::string uses;
  for (int i = 0; i < 40; ++i) uses += "[x] ";
  const std::string text = definition + uses;
  const uint64_t budget = 16 * text.size();
  const uint64_t cost = 1 + 400;
  // The k-th use resolves only if k * cost is strictly below the budget; the - 1 rules out an
  // exact fit. Here 9071 / 401 gives 22 links and leaves 18 uses literal.
  const uint64_t resolved = (budget - 1) / cost;  // every use whose cost stays below what is left

  TraceOptions options;
  options.flags = kSystemFlags;
  const Trace t = trace(text, options);
  size_t links = 0;
  // Closing tags begin with </Link and do not match, so each hit is one opened link.
  for (size_t at = t.events.find("<Link"); at != std::string::npos; at = t.events.find("<Link", at + 1)) ++links;
  EXPECT_EQ(links, resolved);
  // Comparing the whole log shows that the 18 refusals produce a single message between them.
  EXPECT_EQ(t.log, std::vector<std::string>{"Too many link reference definition instantiations."});
  // Every use after the first refused one stays literal.
  std::string literal;
  // The space goes in front because the one after the last use is dropped at the end of the
  // paragraph.
  for (uint64_t i = resolved; i < 40; ++i) literal += " [x]";
  EXPECT_TRUE(t.events.ends_with("</Link>" + literal + "</Paragraph>")) << t.events;
}

}  // namespace
}  // namespace qolm::testing
