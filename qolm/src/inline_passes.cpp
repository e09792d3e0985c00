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

// Visits every span node whose children may hold plain text, outermost first.
template <typename Visit>
void InlineParser::State::for_each_parent(Visit visit, bool skip_links) {
  std::vector<int32_t>& pending = pending_parents;
  pending.assign(1, InlineTree::root());
  while (!pending.empty()) {
    const int32_t parent = pending.back();
    pending.pop_back();
    visit(parent);
    for (int32_t n = tree.first_child(parent); n != kNoNode; n = tree[n].next) {
      if (tree[n].kind != NodeKind::Span) continue;
      const SpanType span = tree.part(n).type();
      const bool link = span == SpanType::Link || span == SpanType::Image || span == SpanType::WikiLink ||
                        span == SpanType::WikiEmbed;
      if (!(skip_links && link)) pending.push_back(n);
    }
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
// attribute text is found by bisection and a gap before it by counting gaps, so that many
// candidates whose braces close far away cost no walks over the children between. The children
// before the first candidate are never looked at and stay out of it.
void InlineParser::State::attach_trailing_attributes_in(int32_t parent) {
  int32_t first = tree.first_child(parent);
  while (first != kNoNode && !may_take_trailing_attributes(first)) first = tree[first].next;
  if (first == kNoNode) return;
  size_t count = 0;
  for (int32_t n = first; n != kNoNode; n = tree[n].next) ++count;
  children.clear();
  children.reserve(count);
  uint32_t gaps = 0;
  for (int32_t n = first; n != kNoNode; n = tree[n].next) {
    if (!children.empty() && tree[n].begin != tree[children.back().node].end) ++gaps;
    children.push_back({n, gaps});
  }
  for (size_t i = 0; i < children.size(); ++i) {
    const InlineNode& node = tree[children[i].node];
    if (!may_take_trailing_attributes(children[i].node)) continue;
    const int32_t close = matching_brace(node.end);
    if (close < 0) continue;
    const auto end = static_cast<uint32_t>(close + 1);
    // The children after the node must cover the text up to `end` without a gap, the last one
    // ending there or being text that goes on beyond it.
    const auto last = static_cast<size_t>(
        std::ranges::lower_bound(children.begin() + static_cast<std::ptrdiff_t>(i) + 1, children.end(), end, {},
                                 [&](const Child& child) { return tree[child.node].end; }) -
        children.begin());
    if (last == children.size() || children[last].gaps_before != children[i].gaps_before) continue;
    InlineNode& covering = tree[children[last].node];
    if (covering.end != end && !is_plain_text(covering)) continue;
    tree.part(children[i].node).trailing_attributes = true;
    for (size_t k = i + 1; k < last; ++k) tree.unlink(parent, children[k].node);
    if (covering.end > end) {
      covering.begin = end;
      i = last - 1;  // the rest of that text is looked at next
    } else {
      tree.unlink(parent, children[last].node);
      i = last;
    }
  }
}

}  // namespace qolm
