#include "inline_state.h"

#include <cstddef>

namespace qolm {

bool InlineParser::State::bare_autolinks_on() const {
  return flag(ParseFlag::BareUrls) || flag(ParseFlag::BareEmails) || flag(ParseFlag::BareWww);
}

bool InlineParser::State::is_plain_text(const InlineNode& n) {
  return n.kind == NodeKind::Text && n.lead == 0 && n.tail == 0;
}

// Visits every span node whose children may hold plain text, outermost first. The walk holds where
// it goes on after each level of the nesting it is in, not every span met: a text of many spans side
// by side costs no list of them.
template <typename Visit>
void InlineParser::State::for_each_parent(Visit visit, bool skip_links) {
  auto visited = [&](int32_t n) {
    if (tree[n].kind != NodeKind::Span) return false;
    const SpanType span = tree.part(n).type();
    return !(skip_links && (span == SpanType::Link || span == SpanType::Image || span == SpanType::WikiLink ||
                            span == SpanType::WikiEmbed));
  };
  std::vector<int32_t>& resume = parent_walk;
  resume.clear();
  int32_t parent = InlineTree::root();
  while (true) {
    visit(parent);
    // The next parent: the first child of this one that is visited, else the first such sibling
    // of a parent left, from where the walk left it.
    int32_t n = tree.first_child(parent);
    while (true) {
      while (n != kNoNode && !visited(n)) n = tree[n].next;
      if (n != kNoNode) break;
      if (resume.empty()) return;
      n = resume.back();
      resume.pop_back();
    }
    resume.push_back(tree[n].next);
    parent = n;
  }
}

void InlineParser::State::find_bare_autolinks() {
  const BareAutolinkKinds kinds{flag(ParseFlag::BareUrls), flag(ParseFlag::BareEmails), flag(ParseFlag::BareWww)};
  for_each_parent(
      [&](int32_t parent) {
        for (int32_t n = tree.first_child(parent); n != kNoNode; n = tree[n].next) {
          if (!is_plain_text(tree[n])) continue;
          while (tree[n].next != kNoNode && is_plain_text(tree[tree[n].next]) && tree[tree[n].next].begin == tree[n].end) {
            const int32_t merged = tree[n].next;
            tree[n].end = tree[merged].end;
            tree.unlink(parent, n, merged);
          }
          n = split_autolinks(parent, n, kinds);
        }
      },
      true);
}

// Splits the autolinks out of text node `n`; returns the last node made of it.
int32_t InlineParser::State::split_autolinks(int32_t parent, int32_t n, const BareAutolinkKinds& kinds) {
  while (true) {
    const AutolinkMatch m = find_bare_autolink(s, tree[n].begin, tree[n].end, kinds);
    if (m.kind == AutolinkKind::None) return n;
    const std::string_view text = s.substr(m.begin, m.end - m.begin);
    const std::string destination = m.kind == AutolinkKind::Www     ? "http://" + std::string(text)
                                    : m.kind == AutolinkKind::Email ? "mailto:" + std::string(text)
                                                                    : std::string(text);
    const int32_t link = add_autolink(static_cast<uint32_t>(m.begin), static_cast<uint32_t>(m.end), m, destination);
    const uint32_t text_end = tree[n].end;
    tree[n].end = static_cast<uint32_t>(m.begin);
    tree.insert_after(parent, n, link);
    if (m.end == text_end) return link;
    InlineNode rest;
    rest.begin = static_cast<uint32_t>(m.end);
    rest.end = text_end;
    const int32_t rest_node = tree.add(rest);
    tree.insert_after(parent, link, rest_node);
    n = rest_node;
  }
}

bool InlineParser::State::takes_trailing_attributes(int32_t n) const {
  if (tree[n].kind == NodeKind::Code) return true;
  if (tree[n].kind != NodeKind::Span) return false;
  switch (tree.part(n).type()) {
    case SpanType::Emphasis: case SpanType::Strong: case SpanType::Underline: case SpanType::Strikethrough:
    case SpanType::Highlight: case SpanType::Link: case SpanType::Image:
      return true;
    default:
      return false;
  }
}

void InlineParser::State::attach_trailing_attributes() {
  for_each_parent([&](int32_t parent) { attach_trailing_attributes_in(parent); }, false);
}

// One forward walk over the children decides every candidate. Attribute braces nest, so the
// candidates still waiting for the child that reaches their "}" form a stack, the innermost (the one
// whose text ends first) on top, and a child decides at once every candidate whose text it reaches:
// no walk over the children between a candidate and a "}" far away, and no list of the children.
// Of the candidates a child decides, only the outermost may take its text on: the inner ones lie
// within what it takes, or need the child to end where they do, which the outermost's later end
// rules out. The children before the first candidate are never looked at.
void InlineParser::State::attach_trailing_attributes_in(int32_t parent) {
  int32_t n = tree.first_child(parent);
  while (n != kNoNode && !may_take_trailing_attributes(n)) n = tree[n].next;
  if (n == kNoNode) return;
  // The braces are matched before the stack is made, and the stack at the most it can hold: each
  // takes its room at its own size, with no doubling slack.
  matching_brace(tree[n].end);
  size_t candidates = 0;
  for (int32_t c = n; c != kNoNode; c = tree[c].next) candidates += brace_follows(c) ? 1 : 0;
  waiting_candidates.clear();
  waiting_candidates.reserve(candidates);
  uint32_t innermost_end = 0;  // where the top one's text ends: just after its matching "}"
  uint32_t text_end = tree[n].begin;  // where the child before this one ends
  while (n != kNoNode) {
    InlineNode& child = tree[n];
    const int32_t next = child.next;
    int32_t taker = kNoNode;
    uint32_t taken_end = 0;
    // A gap in the text: no candidate before it can take text beyond it.
    if (!waiting_candidates.empty() && child.begin != text_end) waiting_candidates.clear();
    while (!waiting_candidates.empty() && innermost_end <= child.end) {
      taker = waiting_candidates.back();
      taken_end = innermost_end;
      waiting_candidates.pop_back();
      if (!waiting_candidates.empty()) {
        innermost_end = static_cast<uint32_t>(matching_brace(tree[waiting_candidates.back()].end) + 1);
      }
    }
    text_end = child.end;
    // The child must end where the text does, or be text that goes on beyond it.
    if (taker != kNoNode && (child.end == taken_end || is_plain_text(child))) {
      tree.part(taker).trailing_attributes = true;
      while (tree[taker].next != n) tree.unlink(parent, taker, tree[taker].next);
      if (child.end > taken_end) {
        child.begin = taken_end;
      } else {
        tree.unlink(parent, taker, n);
      }
    } else if (may_take_trailing_attributes(n)) {
      if (const int32_t close = matching_brace(child.end); close >= 0) {
        waiting_candidates.push_back(n);
        innermost_end = static_cast<uint32_t>(close + 1);
      }
    }
    n = next;
  }
}

}  // namespace qolm
