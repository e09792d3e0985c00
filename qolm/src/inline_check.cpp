/*
 * Checks the structure of a finished inline tree with assertions, and is compiled only when NDEBUG
 * is not defined. The slots are first marked as nodes or parts; then a walk from the root visits
 * each linked node, checks its own fields and compares its range with its siblings and parent. The
 * slot marks are what let the walk detect links into a part, cycles and shared children.
 */
#include "layout_checks.h"

#ifndef NDEBUG

#include <cassert>
#include <cstdint>
#include <vector>

namespace qolm {

namespace {

// A slot starts as Part, becomes Node when the scan finds a node there, and Reached once the walk
// has visited it. A node with a part, one without and another with a part give Node, Part, Node,
// Node, Part.
enum class Slot : uint8_t { Part, Node, Reached };

// The span kinds of each node kind with a part.
bool fits_node(NodeKind kind, SpanType type) {
  const bool verbatim = type == SpanType::CodeSpan || type == SpanType::InlineMath || type == SpanType::DisplayMath;
  switch (kind) {
    case NodeKind::Code: return type == SpanType::CodeSpan;
    case NodeKind::Math: return type == SpanType::InlineMath || type == SpanType::DisplayMath;
    // This compares enumerator order: a new span kind placed after Highlight is refused here until
    // the bound is moved.
    default: return !verbatim && static_cast<uint32_t>(type) <= static_cast<uint32_t>(SpanType::Highlight);
  }
}

// Where the detail record of each span kind comes from.
bool fits_source(SpanType type, DetailSource source) {
  const bool link = type == SpanType::Link || type == SpanType::Image;
  switch (source) {
    // Kinds that need a detail record may not come without one, so None is refused for links,
    // images, wiki spans, attribute spans and components.
    case DetailSource::None:
      return !link && type != SpanType::WikiLink && type != SpanType::WikiEmbed && type != SpanType::AttrSpan &&
             type != SpanType::InlineComponent;
    case DetailSource::Stored:
      return link || type == SpanType::WikiLink || type == SpanType::WikiEmbed || type == SpanType::AttrSpan;
    case DetailSource::InlineLink:
    case DetailSource::Reference: return link;
    case DetailSource::Component: return type == SpanType::InlineComponent;
  }
  // Reached only when `source` holds a value outside the enumeration.
  return false;
}

void check_node(std::string_view text, const InlineTree& tree, int32_t n) {
  const InlineNode& node = tree[n];
  assert(static_cast<uint32_t>(node.kind) <= static_cast<uint32_t>(NodeKind::Removed));
  // This must come before the lead and tail check, whose unsigned subtraction would wrap if `end`
  // were below `begin`.
  assert(node.begin <= node.end && node.end <= text.size());
  assert(uint32_t{node.lead} + node.tail <= node.end - node.begin);
  switch (node.kind) {
    case NodeKind::Removed: assert(node.begin == node.end && node.lead == 0 && node.tail == 0); break;
    case NodeKind::Text: assert(node.lead <= 1 && node.tail == 0); break;  // an escape's backslash
    case NodeKind::Entity:
    case NodeKind::RawHtml:
    case NodeKind::HardBreak: assert(node.lead == 0 && node.tail == 0); break;
    case NodeKind::Code:
    case NodeKind::Math:
    case NodeKind::Span: {
      const SpanPart& part = tree.part(n);
      assert(fits_node(node.kind, part.type()) && fits_source(part.type(), part.source()));
      // Code and math have a part for their type but no children; the walk relies on this and
      // descends into spans only.
      assert(node.kind == NodeKind::Span || (part.first == kNoNode && part.last == kNoNode));
      // Trailing attributes lie outside the node's range, with their "{" at the byte where the
      // node ends.
      assert(!part.trailing_attributes || (node.end < text.size() && text[node.end] == '{'));
      if (part.source() == DetailSource::InlineLink) assert(part.link_contents() <= text.size());
      break;
    }
  }
}

}  // namespace

void check_inline_tree(std::string_view text, const InlineTree& tree) {
  // Which slots hold nodes: a node with a part has it in the slot after its own.
  const size_t slots = tree.slot_count();
  std::vector<Slot> slot(slots, Slot::Part);
  // Stepping by two skips the part, whose contents must not be read as a node.
  for (size_t i = 0; i < slots; i += tree[static_cast<int32_t>(i)].has_part() ? 2 : 1) {
    assert(!tree[static_cast<int32_t>(i)].has_part() || i + 1 < slots);
    slot[i] = Slot::Node;
  }
  const int32_t root = InlineTree::root();
  assert(slots >= 2 && tree[root].kind == NodeKind::Span);
  slot[root] = Slot::Reached;
  // An explicit stack keeps deeply nested spans from using up the call stack.
  std::vector<int32_t> parents{root};
  while (!parents.empty()) {
    const int32_t parent = parents.back();
    parents.pop_back();
    const SpanPart& part = tree.part(parent);
    assert((part.first == kNoNode) == (part.last == kNoNode));
    // The root's children are bounded by the whole text; the root's own range is not consulted.
    const uint32_t high = parent == root ? static_cast<uint32_t>(text.size()) : tree[parent].end;
    uint32_t text_end = parent == root ? 0 : tree[parent].begin;  // where the child before ends
    int32_t last = kNoNode;
    for (int32_t n = part.first; n != kNoNode; n = tree[n].next) {
      // A node's own slot, reached once: no cycle, no child of two parents.
      assert(n >= 0 && static_cast<size_t>(n) < slots && slot[static_cast<size_t>(n)] == Slot::Node);
      slot[static_cast<size_t>(n)] = Slot::Reached;
      check_node(text, tree, n);
      // Children follow each other in the text, within their parent.
      assert(tree[n].begin >= text_end && tree[n].end <= high);
      // Gaps between children are allowed, overlaps are not: after a child ending at 8, the next
      // may begin at 8 or 10 but not at 7.
      text_end = tree[n].end;
      if (tree[n].kind == NodeKind::Span) parents.push_back(n);
      last = n;
    }
    // Appending relies on `last`, so it must name the node where the chain of `next` links ends,
    // or kNoNode for a span without children.
    assert(part.last == last);
  }
}

}  // namespace qolm

#endif  // NDEBUG
