// The inline pass's working tree: nodes in one array, each sibling linked to the next. A run of
// siblings moves under a new span in constant time when the node before it is known: every step
// that changes the tree knows it from where it walked or what it made, so a node costs no link
// back. A span's own part takes the slot after its node.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunked_vector.h"

#include "qolm.h"

namespace qolm {

// `Removed`: a node taken out of the text where the node before it is not at hand (a delimiter run
// used up whole). It keeps its place among its siblings, takes no part in any pass and reports
// nothing.
enum class NodeKind : uint8_t { Text, Entity, RawHtml, HardBreak, Code, Math, Span, Removed };

inline constexpr int32_t kNoNode = -1;

// A node of the tree. Text, entities, raw HTML and breaks (most of a hostile text's nodes) are this
// record alone; Span, Code and Math nodes also own a SpanPart, in the slot that follows theirs.
struct InlineNode {
  NodeKind kind = NodeKind::Text;
  // What is reported (the text of Text, Entity and RawHtml nodes, the contents of Code and Math)
  // lies `lead` bytes after `begin` and `tail` bytes before `end`: an escape's backslash, the marks
  // of code and math (at most 33 bytes: a 32-backtick run and a space).
  uint8_t lead = 0;
  uint8_t tail = 0;
  // Outer range in the block text: the whole syntax of the node.
  uint32_t begin = 0;
  uint32_t end = 0;
  int32_t next = kNoNode;

  uint32_t inner_begin() const { return begin + lead; }
  uint32_t inner_end() const { return end - tail; }
  bool has_part() const { return kind == NodeKind::Span || kind == NodeKind::Code || kind == NodeKind::Math; }
};

// Where the detail record of a span comes from when it is reported. Links, images and components
// read theirs from the block text again then, rather than keeping a record from resolution: a text
// full of them costs no record each.
enum class DetailSource : uint8_t {
  None,
  Stored,     // `detail` indexes the SpanDetails list of the span's kind
  InlineLink, // links and images: `detail` is where the "(...)" after the "]" begins its contents
  Reference,  // links and images: `detail` indexes the reference definitions
  Component,  // inline components: name and attribute text are read from the span's own text
};

// What only Span, Code and Math nodes have: their kind of span, detail and children. What `detail`
// holds depends on `source`: it is read only through the accessor of its source, which asserts it.
class SpanPart {
 public:
  SpanType type() const { return static_cast<SpanType>(kind_); }
  void set_type(SpanType type) {
    assert(static_cast<uint32_t>(type) <= static_cast<uint32_t>(SpanType::Highlight));
    kind_ = static_cast<uint8_t>(type);
  }
  DetailSource source() const { return source_; }
  void set_detail(DetailSource source, uint32_t detail) {
    assert(source != DetailSource::None || detail == 0);
    source_ = source;
    detail_ = detail;
  }
  // Stored: the record's index in the SpanDetails list of the span's kind.
  uint32_t stored_detail() const {
    assert(source_ == DetailSource::Stored);
    return detail_;
  }
  // InlineLink: where the contents of the "(...)" after the "]" begin in the block text.
  uint32_t link_contents() const {
    assert(source_ == DetailSource::InlineLink);
    return detail_;
  }
  // Reference: the definition's index in the reference table.
  uint32_t definition() const {
    assert(source_ == DetailSource::Reference);
    return detail_;
  }

  // The members in the order of the record's bytes.
 private:
  uint8_t kind_ = static_cast<uint8_t>(SpanType::Emphasis);
  DetailSource source_ = DetailSource::None;

 public:
  // Attribute text in braces right after the span's end belongs to it (it ends at the matching "}").
  bool trailing_attributes = false;

 private:
  uint32_t detail_ = 0;

 public:
  int32_t first = kNoNode;
  int32_t last = kNoNode;
};

static_assert(sizeof(SpanPart) == 16, "a text of many spans holds one part each");
static_assert(sizeof(InlineNode) == 16, "a hostile text holds a node per few bytes");

// One record of the tree's array: a node, or the part of the span node just before it.
union TreeSlot {
  TreeSlot() : node() {}
  explicit TreeSlot(const InlineNode& n) : node(n) {}
  InlineNode node;
  SpanPart part;
};

class InlineTree {
 public:
  void reset() {
    slots_.clear();
    InlineNode root_node;
    root_node.kind = NodeKind::Span;
    add(root_node);
  }

  // The node at `index`, which is a node's slot (never the part after one).
  InlineNode& operator[](int32_t index) {
    assert(index >= 0);
    return slots_[static_cast<size_t>(index)].node;
  }
  const InlineNode& operator[](int32_t index) const {
    assert(index >= 0);
    return slots_[static_cast<size_t>(index)].node;
  }
  // Node and part slots together, for the tree check.
  size_t slot_count() const { return slots_.size(); }
  static constexpr int32_t root() { return 0; }

  // Adds `node`, with a SpanPart of its own when its kind has one.
  int32_t add(const InlineNode& node) {
    const auto index = static_cast<int32_t>(slots_.size());
    slots_.emplace_back(node);
    if (node.has_part()) std::construct_at(&slots_.emplace_back().part);
    return index;
  }

  // The part of a Span, Code or Math node: the slot after the node's holds it.
  SpanPart& part(int32_t index) {
    assert((*this)[index].has_part());
    return slots_[static_cast<size_t>(index) + 1].part;
  }
  const SpanPart& part(int32_t index) const {
    assert((*this)[index].has_part());
    return slots_[static_cast<size_t>(index) + 1].part;
  }
  int32_t first_child(int32_t parent) const { return part(parent).first; }
  int32_t last_child(int32_t parent) const { return part(parent).last; }

  void append_child(int32_t parent, int32_t child) {
    SpanPart& p = part(parent);
    (*this)[child].next = kNoNode;
    if (p.last != kNoNode) {
      (*this)[p.last].next = child;
    } else {
      p.first = child;
    }
    p.last = child;
  }

  // Places `node` after `anchor` among the children of `parent`, or first when `anchor` is kNoNode.
  void insert_after(int32_t parent, int32_t anchor, int32_t node) {
    int32_t& link = anchor == kNoNode ? part(parent).first : (*this)[anchor].next;
    (*this)[node].next = link;
    link = node;
    if ((*this)[node].next == kNoNode) part(parent).last = node;
  }

  // Takes `node` out of the children of `parent`; `before` is the child just before it, or kNoNode.
  void unlink(int32_t parent, int32_t before, int32_t node) {
    InlineNode& n = (*this)[node];
    if (before != kNoNode) {
      (*this)[before].next = n.next;
    } else {
      part(parent).first = n.next;
    }
    if (n.next == kNoNode) part(parent).last = before;
    n.next = kNoNode;
  }

  // Moves the children of `parent` after `before` (kNoNode: from the first) up to `to` (inclusive,
  // in order) under `span`, which takes their place.
  void wrap(int32_t parent, int32_t before, int32_t to, int32_t span) {
    int32_t& link = before == kNoNode ? part(parent).first : (*this)[before].next;
    const int32_t after = (*this)[to].next;
    part(span).first = link;
    part(span).last = to;
    (*this)[to].next = kNoNode;
    (*this)[span].next = after;
    link = span;
    if (after == kNoNode) part(parent).last = span;
  }

  // Takes `node` out of the text where the child before it is not known: it stays in place,
  // reporting nothing.
  void remove_in_place(int32_t node) {
    InlineNode& n = (*this)[node];
    // A node with a part would leave it behind as a slot that reads as a node.
    assert(!n.has_part());
    n.kind = NodeKind::Removed;
    n.lead = n.tail = 0;
    n.end = n.begin;
  }

 private:
  ChunkedVector<TreeSlot> slots_;
};

}  // namespace qolm
