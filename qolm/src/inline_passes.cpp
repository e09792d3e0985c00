#include "inline_state.h"

#include <algorithm>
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
            tree.unlink(parent, merged);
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

// The children of `parent` are laid out as an array first: the child that reaches the end of an
// attribute text is found by bisection, so that many candidates whose braces close far away cost no
// walks over the children between. The children before the first candidate are never looked at and
// stay out of it.
void InlineParser::State::attach_trailing_attributes_in(int32_t parent) {
  int32_t first = tree.first_child(parent);
  while (first != kNoNode && !may_take_trailing_attributes(first)) first = tree[first].next;
  if (first == kNoNode) return;
  // The braces are matched before the array is made: each takes its room at its own size.
  matching_brace(tree[first].end);
  size_t count = 0;
  for (int32_t n = first; n != kNoNode; n = tree[n].next) ++count;
  children.clear();
  children.reserve(count);
  for (int32_t n = first; n != kNoNode; n = tree[n].next) children.push_back(n);
  // The first child after the one looked at whose text does not go on from the one before it. It
  // only moves forward, and the children it has passed are changed only after it has passed them.
  size_t next_gap = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    const InlineNode& node = tree[children[i]];
    if (!may_take_trailing_attributes(children[i])) continue;
    const int32_t close = matching_brace(node.end);
    if (close < 0) continue;
    const auto end = static_cast<uint32_t>(close + 1);
    next_gap = std::max(next_gap, i + 1);
    while (next_gap < children.size() && tree[children[next_gap]].begin == tree[children[next_gap - 1]].end) {
      ++next_gap;
    }
    // The children after the node must cover the text up to `end` without a gap, the last one
    // ending there or being text that goes on beyond it.
    const auto last = static_cast<size_t>(
        std::ranges::lower_bound(children.begin() + static_cast<std::ptrdiff_t>(i) + 1, children.end(), end, {},
                                 [&](int32_t child) { return tree[child].end; }) -
        children.begin());
    if (last >= next_gap) continue;
    InlineNode& covering = tree[children[last]];
    if (covering.end != end && !is_plain_text(covering)) continue;
    tree.part(children[i]).trailing_attributes = true;
    for (size_t k = i + 1; k < last; ++k) tree.unlink(parent, children[k]);
    if (covering.end > end) {
      covering.begin = end;
      i = last - 1;  // the rest of that text is looked at next
    } else {
      tree.unlink(parent, children[last]);
      i = last;
    }
  }
}

}  // namespace qolm
