// The whole-structure checks that debug builds run after every parse: a sound block record array
// and inline tree pass, and each kind of corruption the packed layouts allow is caught.
#include <gtest/gtest.h>

#include <string_view>

#include "layout_checks.h"

namespace qolm {
namespace {

#ifdef NDEBUG

// Without assertions a corrupted structure would not end the process, so the death tests could not
// pass. The skip keeps the reason visible in the test report.
TEST(LayoutChecks, NeedAssertions) { GTEST_SKIP() << "the checks compile away without assertions"; }

#else

// "> - a\n> - b\n": a quote around a list of two items, each holding a paragraph.
constexpr std::string_view kQuotedList = "> - a\n> - b\n";

// The defaults describe a sound array, and each broken case changes one of them, so a failure
// points to a single rule. Records are numbered quote 0, first item 1, its paragraph 2, second
// item 3, its paragraph 4. An end is the index just past the last record inside, such as 3 for the
// first item.
struct BlockShape {
  const char* fault;
  uint32_t quote_end = 5;
  uint32_t first_item_end = 3;
  // Index of the record that opened the list, here the first item.
  uint32_t second_item_list = 1;
  uint32_t second_paragraph_line = 1;
  uint32_t second_line_end = 11;
};

BlockRecords quoted_list(const BlockShape& shape) {
  BlockRecords blocks;
  // Byte ranges of the two lines' content: "a" is byte 4 and "b" is byte 10 of the twelve bytes of
  // text.
  blocks.lines.push_back({4, 5, 5, 0});
  blocks.lines.push_back({10, shape.second_line_end, shape.second_line_end, 0});
  BlockRecord quote = BlockRecord::opening(BlockType::Quote);
  quote.set_end(shape.quote_end);
  BlockRecord first_item = BlockRecord::opening(BlockType::ListItem);
  first_item.open_list(false, '-', 0);
  first_item.set_end(shape.first_item_end);
  BlockRecord second_item = BlockRecord::opening(BlockType::ListItem);
  second_item.continue_list(shape.second_item_list);
  second_item.set_end(5);
  BlockRecord first_paragraph = BlockRecord::leaf(BlockType::Paragraph);
  first_paragraph.set_lines(0, 1);
  BlockRecord second_paragraph = BlockRecord::leaf(BlockType::Paragraph);
  second_paragraph.set_lines(shape.second_paragraph_line, 1);
  for (const BlockRecord& record : {quote, first_item, first_paragraph, second_item, second_paragraph}) {
    blocks.records.push_back(record);
  }
  return blocks;
}

TEST(LayoutChecksDeathTest, BlockRecordsCatchEachBrokenRule) {
  // The sound array has to pass first; otherwise the deaths below could come from the construction
  // rather than from the changed field.
  check_block_records(kQuotedList, quoted_list({"none"}));
  const BlockShape broken[] = {
      {.fault = "a container closes before one inside it", .quote_end = 4},
      {.fault = "an item opens away from where its sibling closed", .first_item_end = 2},
      {.fault = "an item continues a list from a paragraph", .second_item_list = 2},
      {.fault = "two leaves share a line", .second_paragraph_line = 0},
      {.fault = "a line ends past the text", .second_line_end = 40},
  };
  for (const BlockShape& shape : broken) {
    const BlockRecords blocks = quoted_list(shape);
    // The check runs in a child process, so the loop goes on after each death. Matching
    // "Assertion" rules out a crash of another kind.
    EXPECT_DEATH(check_block_records(kQuotedList, blocks), "Assertion") << shape.fault;
  }
}

// "a *b* c": a text node, an emphasis span around a text node, a text node.
constexpr std::string_view kEmphasis = "a *b* c";

struct EmphasisTree {
  InlineTree tree;
  int32_t before;
  int32_t span;
  int32_t inside;
  int32_t after;
};

EmphasisTree emphasis_tree() {
  EmphasisTree t;
  t.tree.reset();
  // Adds a node without links and returns its index; the tree is joined up afterwards.
  auto node = [&](NodeKind kind, uint32_t begin, uint32_t end) {
    InlineNode n;
    n.kind = kind;
    n.begin = begin;
    n.end = end;
    return t.tree.add(n);
  };
  // Ranges are half open: the span covers bytes 2 to 5 with its asterisks, and its text only byte
  // 3.
  t.before = node(NodeKind::Text, 0, 2);
  t.span = node(NodeKind::Span, 2, 5);
  t.inside = node(NodeKind::Text, 3, 4);
  t.after = node(NodeKind::Text, 5, 7);
  // Children are appended in text order, since siblings have to follow each other without overlap.
  for (const int32_t n : {t.before, t.span, t.after}) t.tree.append_child(InlineTree::root(), n);
  t.tree.append_child(t.span, t.inside);
  return t;
}

TEST(LayoutChecksDeathTest, InlineTreeCatchesEachBrokenRule) {
  check_inline_tree(kEmphasis, emphasis_tree().tree);
  struct Case {
    const char* fault;
    void (*corrupt)(EmphasisTree&);
  };
  // Each change breaks one rule by a small amount: the inner text ends at 6 while its span ends at
  // 5, the last node begins at 4 inside the span, and 3 bytes of marks exceed its 2 bytes.
  const Case broken[] = {
      {"a child links back to its sibling", [](EmphasisTree& t) { t.tree[t.after].next = t.before; }},
      {"a link leads to a span's part", [](EmphasisTree& t) { t.tree[t.before].next = t.span + 1; }},
      {"a parent's last child is not the end of its chain", [](EmphasisTree& t) { t.tree.part(t.span).last = t.before; }},
      {"a child lies outside its span", [](EmphasisTree& t) { t.tree[t.inside].end = 6; }},
      {"siblings overlap", [](EmphasisTree& t) { t.tree[t.after].begin = 4; }},
      {"marks larger than the node", [](EmphasisTree& t) { t.tree[t.after].lead = 3; }},
  };
  for (const Case& c : broken) {
    // A fresh tree for each case, because the corruption is made in place.
    EmphasisTree t = emphasis_tree();
    c.corrupt(t);
    EXPECT_DEATH(check_inline_tree(kEmphasis, t.tree), "Assertion") << c.fault;
  }
}

#endif  // NDEBUG

}  // namespace
}  // namespace qolm
