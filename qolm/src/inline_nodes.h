// The inline pass's working tree: nodes in one array, siblings linked both ways so that a run of
// them can move under a new span in constant time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "chunked_vector.h"

#include "qolm.h"

namespace qolm {

enum class NodeKind : uint8_t { Text, Entity, RawHtml, HardBreak, Code, Math, Span };

inline constexpr int32_t kNoNode = -1;

struct InlineNode {
  NodeKind kind = NodeKind::Text;
  // What is reported (the text of Text, Entity and RawHtml nodes, the contents of Code and Math)
  // lies `lead` bytes after `begin` and `tail` bytes before `end`: an escape's backslash, the marks
  // of code and math (at most 33 bytes: a 32-backtick run and a space).
  uint8_t lead = 0;
  uint8_t tail = 0;
  SpanType span = SpanType::Emphasis;  // Span, Code and Math nodes
  // Outer range in the block text: the whole syntax of the node.
  uint32_t begin = 0;
  uint32_t end = 0;
  int32_t detail = -1;  // index of the span's detail record
  int32_t prev = kNoNode;
  int32_t next = kNoNode;
  int32_t first = kNoNode;
  int32_t last = kNoNode;

  uint32_t inner_begin() const { return begin + lead; }
  uint32_t inner_end() const { return end - tail; }
};

class InlineTree {
 public:
  void reset() {
    nodes_.clear();
    nodes_.emplace_back();  // the root
    nodes_[0].kind = NodeKind::Span;
  }

  InlineNode& operator[](int32_t index) { return nodes_[static_cast<size_t>(index)]; }
  const InlineNode& operator[](int32_t index) const { return nodes_[static_cast<size_t>(index)]; }
  static constexpr int32_t root() { return 0; }

  int32_t add(const InlineNode& node) {
    nodes_.push_back(node);
    return static_cast<int32_t>(nodes_.size() - 1);
  }

  void append_child(int32_t parent, int32_t child) {
    InlineNode& p = (*this)[parent];
    InlineNode& c = (*this)[child];
    c.prev = p.last;
    c.next = kNoNode;
    if (p.last != kNoNode) {
      (*this)[p.last].next = child;
    } else {
      p.first = child;
    }
    p.last = child;
  }

  void insert_after(int32_t parent, int32_t anchor, int32_t node) {
    InlineNode& n = (*this)[node];
    n.prev = anchor;
    n.next = anchor == kNoNode ? (*this)[parent].first : (*this)[anchor].next;
    if (anchor == kNoNode) {
      (*this)[parent].first = node;
    } else {
      (*this)[anchor].next = node;
    }
    if (n.next == kNoNode) {
      (*this)[parent].last = node;
    } else {
      (*this)[n.next].prev = node;
    }
  }

  void unlink(int32_t parent, int32_t node) {
    InlineNode& n = (*this)[node];
    if (n.prev != kNoNode) {
      (*this)[n.prev].next = n.next;
    } else {
      (*this)[parent].first = n.next;
    }
    if (n.next != kNoNode) {
      (*this)[n.next].prev = n.prev;
    } else {
      (*this)[parent].last = n.prev;
    }
    n.prev = n.next = kNoNode;
  }

  // Moves the siblings from `from` to `to` (inclusive, in order) under `span`, which takes their
  // place among the siblings of `parent`.
  void wrap(int32_t parent, int32_t from, int32_t to, int32_t span) {
    InlineNode& s = (*this)[span];
    const int32_t before = (*this)[from].prev;
    const int32_t after = (*this)[to].next;
    s.first = from;
    s.last = to;
    (*this)[from].prev = kNoNode;
    (*this)[to].next = kNoNode;
    s.prev = before;
    s.next = after;
    if (before != kNoNode) {
      (*this)[before].next = span;
    } else {
      (*this)[parent].first = span;
    }
    if (after != kNoNode) {
      (*this)[after].prev = span;
    } else {
      (*this)[parent].last = span;
    }
  }

 private:
  ChunkedVector<InlineNode> nodes_;
};

}  // namespace qolm
