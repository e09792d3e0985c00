#include "inline_state.h"

#include <cassert>

namespace qolm {

// Below this many delimiters in a text, the records stay until the text is done.
constexpr size_t kReleasedDelimiters = 1024;

size_t InlineParser::State::bottom_class(const Delimiter& closer) {
  switch (closer.ch) {
    case '*': return (closer.can_open ? 3 : 0) + closer.original_mod3;
    case '_': return 6 + (closer.can_open ? 3 : 0) + closer.original_mod3;
    case '~': return 12 + closer.length - 1;
    case '=': return 14;
    case '$': return 15 + closer.length - 1;
    case '(': return 17;
    default: return 18;
  }
}

inline bool InlineParser::State::pairs(const Delimiter& opener, const Delimiter& closer) {
  if (opener.ch != closer.ch || !opener.can_open) return false;
  switch (closer.ch) {
    case '*':
    case '_': {
      const bool both = closer.can_open || opener.can_close;
      const uint32_t sum = opener.original_mod3 + closer.original_mod3;
      return !(both && sum % 3 == 0 && !(opener.original_mod3 == 0 && closer.original_mod3 == 0));
    }
    case '~':
    case '$': return opener.length == closer.length;
    default: return true;
  }
}

void InlineParser::State::process_emphasis(int32_t bottom) {
  if (delimiter_top == bottom) return;  // nothing above the bottom to pair
  std::array<int32_t, 19> bottoms;
  bottoms.fill(bottom);
  int32_t closer = bottom == kNoNode ? first_delimiter() : delimiters[static_cast<size_t>(bottom)].next;
  // The last pairing of a text of many delimiters frees them as it goes.
  const bool release = bottom == kNoNode && delimiters.size() > kReleasedDelimiters;
  int32_t first_live = closer;
  while (closer != kNoNode) {
    if (release) first_live = release_paired_delimiters(first_live);
    Delimiter& c = delimiters[static_cast<size_t>(closer)];
    if (!c.can_close) {
      closer = c.next;
      continue;
    }
    const size_t cls = bottom_class(c);
    assert(cls < bottoms.size());
    int32_t opener = c.prev;
    while (opener != bottom && opener != bottoms[cls] && !pairs(delimiters[static_cast<size_t>(opener)], c)) {
      opener = delimiters[static_cast<size_t>(opener)].prev;
    }
    if (opener != bottom && opener != bottoms[cls]) {
      closer = resolve_pair(opener, closer);
      continue;
    }
    bottoms[cls] = c.prev;
    const int32_t next = c.next;
    if (!c.can_open) remove_delimiter(closer);
    closer = next;
  }
  while (delimiter_top != bottom) remove_delimiter(delimiter_top);
}

// Once the last pairing has removed every delimiter before a point, their records are not read
// again: a text of many pairs frees them as it goes instead of holding them all to the end.
int32_t InlineParser::State::release_paired_delimiters(int32_t first_live) {
  auto removed = [&](int32_t d) {
    const int32_t next = delimiters[static_cast<size_t>(d)].next;
    return next == kNoNode ? delimiter_top != d : delimiters[static_cast<size_t>(next)].prev != d;
  };
  int32_t first = first_live;
  while (first != kNoNode && removed(first)) first = delimiters[static_cast<size_t>(first)].next;
  if (first != first_live) {
    delimiters.release_between(static_cast<size_t>(first_live),
                               first == kNoNode ? delimiters.size() : static_cast<size_t>(first));
  }
  return first;
}

void InlineParser::State::remove_between(int32_t opener, int32_t closer) {
  int32_t d = delimiters[static_cast<size_t>(closer)].prev;
  while (d != opener) {
    const int32_t prev = delimiters[static_cast<size_t>(d)].prev;
    remove_delimiter(d);
    d = prev;
  }
}

// Makes the span of a matched pair; returns the next closer to look at.
int32_t InlineParser::State::resolve_pair(int32_t opener_index, int32_t closer_index) {
  remove_between(opener_index, closer_index);
  Delimiter& o = delimiters[static_cast<size_t>(opener_index)];
  Delimiter& c = delimiters[static_cast<size_t>(closer_index)];
  const int32_t root = InlineTree::root();
  if (o.ch == '$' || o.ch == '(' || o.ch == '[') {
    const bool display = o.ch == '[' || (o.ch == '$' && o.length == 2);
    InlineNode math;
    math.kind = NodeKind::Math;
    math.begin = mark_begin(opener_index);
    math.end = tree[c.node].end;
    math.lead = static_cast<uint8_t>(tree[o.node].end - math.begin);
    math.tail = static_cast<uint8_t>(math.end - mark_begin(closer_index));
    assert(math.lead <= 2 && math.tail <= 2 && math.lead + math.tail <= math.end - math.begin);
    const int32_t node = tree.add(math);
    tree.part(node).set_type(display ? SpanType::DisplayMath : SpanType::InlineMath);
    tree.insert_after(root, c.node, node);
    // The text before the opening mark stays in the opener's node, which then comes right before
    // the math; what lay between goes.
    if (math.begin > tree[o.node].begin) {
      tree[o.node].end = math.begin;
    } else {
      tree.remove_in_place(o.node);
    }
    for (int32_t n = tree[o.node].next; n != node;) {
      const int32_t next = tree[n].next;
      tree.unlink(root, o.node, n);
      n = next;
    }
    const int32_t next = c.next;
    remove_delimiter(closer_index);
    remove_delimiter(opener_index);
    return next;
  }
  uint32_t use = o.ch == '*' || o.ch == '_' ? (o.length >= 2 && c.length >= 2 ? 2 : 1) : o.length;
  // The opener's run ends its node, so what it gives up is cut off the end and the text before it
  // stays in that node. So does the text before a closer's run when the run is used up: that node
  // goes inside the spans. Only a closer's run that is partly left has its text split off: no node
  // is made or dropped for most pairs.
  InlineNode& open_text = tree[o.node];
  open_text.end -= use;
  shorten_run(opener_index, use);
  const uint32_t begin = open_text.end;
  const bool closer_keeps_text = c.length == use && tree[c.node].begin < mark_begin(closer_index);
  uint32_t end;
  int32_t last_inside;
  if (closer_keeps_text) {
    end = tree[c.node].end;
    tree[c.node].end -= use;
    last_inside = c.node;
  } else {
    last_inside = split_delimiter_node(closer_index);
    if (last_inside == kNoNode) last_inside = node_before(o.node, c.node);
    tree[c.node].begin += use;
    end = tree[c.node].begin;
  }
  shorten_run(closer_index, use);
  int32_t span = kNoNode;
  auto make = [&](SpanType type) {
    const int32_t outer = new_span(type, begin, end);
    if (span == kNoNode) {
      if (last_inside == o.node) {
        tree.insert_after(root, o.node, outer);
      } else {
        tree.wrap(root, o.node, last_inside, outer);
      }
    } else {
      tree.wrap(root, o.node, span, outer);
    }
    span = outer;
  };
  if (o.ch == '~') {
    make(SpanType::Strikethrough);
  } else if (o.ch == '=') {
    make(SpanType::Highlight);
  } else if (o.ch == '_' && flag(ParseFlag::Underline)) {
    for (uint32_t i = 0; i < use; ++i) make(SpanType::Underline);
  } else {
    make(use == 2 ? SpanType::Strong : SpanType::Emphasis);
  }
  if (o.length == 0) {
    if (tree[o.node].begin == tree[o.node].end) tree.remove_in_place(o.node);
    remove_delimiter(opener_index);
  }
  if (delimiters[static_cast<size_t>(closer_index)].length == 0) {
    const int32_t next = delimiters[static_cast<size_t>(closer_index)].next;
    if (!closer_keeps_text) tree.unlink(root, span, delimiters[static_cast<size_t>(closer_index)].node);
    remove_delimiter(closer_index);
    return next;
  }
  return closer_index;
}

}  // namespace qolm
