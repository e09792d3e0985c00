#include "inline_state.h"

#include "char_class.h"

namespace qolm {

// A "]" that closes nothing is text, left in the text being scanned.
std::optional<size_t> InlineParser::State::close_bracket(size_t pos) {
  // Component brackets that were skipped over (their "]" sat inside a code span) failed.
  while (!brackets.empty() && brackets.back().kind == BracketKind::Component &&
         component_bracket(brackets.back()).close < pos) {
    pop_bracket();
  }
  if (brackets.empty()) return std::nullopt;
  const size_t top = brackets.size() - 1;
  const Bracket opener = brackets[top];
  if (opener.kind == BracketKind::Component) {
    if (component_bracket(opener).close != pos) return std::nullopt;
    return close_component(pos);
  }
  if (opener.kind == BracketKind::Link && top < link_barrier) {
    pop_bracket();
    return std::nullopt;
  }
  if (flag(ParseFlag::WikiLinks)) {
    if (auto end = wiki_link(pos)) return end;
  }
  if (auto end = link(pos)) return end;
  if (flag(ParseFlag::Attributes) && opener.kind == BracketKind::Link && pos + 1 < s.size() && s[pos + 1] == '{') {
    const int32_t brace_close = matching_brace(pos + 1);
    if (brace_close >= 0) {
      const AttrText attrs{s.data() + pos + 2, static_cast<uint32_t>(brace_close - static_cast<int32_t>(pos) - 2)};
      finish_bracket_span(SpanType::AttrSpan, DetailSource::Stored, details.add(attrs), pos,
                          static_cast<uint32_t>(brace_close + 1));
      return static_cast<size_t>(brace_close) + 1;
    }
  }
  pop_bracket();
  return std::nullopt;
}

// Wraps everything after the top bracket's text up to the "]" at `close` into a span ending at
// `end`; the bracket's text and the bracket go away.
int32_t InlineParser::State::finish_bracket_span(SpanType type, DetailSource source, uint32_t detail, size_t close,
                                                 uint32_t end) {
  flush_text_before(close);
  const Bracket opener = brackets.back();
  const int32_t before = cut_bracket_text(opener);
  pop_bracket();
  process_emphasis(opener.delimiters);
  const int32_t span = new_span(type, bracket_begin(opener), end, source, detail);
  const int32_t root = InlineTree::root();
  const int32_t first = before == kNoNode ? tree.first_child(root) : tree[before].next;
  if (first == kNoNode) {
    tree.insert_after(root, before, span);
  } else {
    tree.wrap(root, before, tree.last_child(root), span);
  }
  return span;
}

size_t InlineParser::State::close_component(size_t pos) {
  size_t end = pos + 1;
  if (end < s.size() && s[end] == '{') {
    const int32_t brace_close = matching_brace_on_line(end);
    if (brace_close >= 0) end = static_cast<size_t>(brace_close) + 1;
  }
  finish_bracket_span(SpanType::InlineComponent, DetailSource::Component, 0, pos, static_cast<uint32_t>(end));
  return end;
}

void InlineParser::State::deactivate_links() {
  link_barrier = brackets.size();
}

void InlineParser::State::pop_bracket() {
  brackets.pop_back();
  link_barrier = std::min(link_barrier, brackets.size());
}

std::optional<size_t> InlineParser::State::wiki_link(size_t pos) {
  if (pos + 1 >= s.size() || s[pos + 1] != ']' || brackets.size() < 2) return std::nullopt;
  const Bracket inner = brackets[brackets.size() - 1];
  const Bracket outer = brackets[brackets.size() - 2];
  if (inner.kind != BracketKind::Link || outer.kind == BracketKind::Component || outer.pos + 1 != inner.pos)
    return std::nullopt;
  const uint32_t target_begin = inner.pos + 1;
  // The later bracket's text is split out first: the earlier one's is then still where its anchor
  // leads.
  flush_text_before(pos);
  const int32_t inner_node = bracket_node(inner).node;
  const auto [before_outer, outer_node] = bracket_node(outer);
  // The first pipe in plain text ends the target (pipes in code, escapes or HTML do not); one beyond
  // the longest target cannot. Pipes take no node of their own: a text of "[[a|" repeated would hold
  // one for each.
  const uint32_t pipe_limit = target_begin + kMaxWikiTarget;
  int32_t pipe_node = kNoNode;
  int32_t before_pipe = inner_node;
  uint32_t pipe = 0;
  for (int32_t n = tree[inner_node].next; n != kNoNode && tree[n].begin <= pipe_limit; n = tree[n].next) {
    if (is_plain_text(tree[n])) {
      const uint32_t end = std::min(tree[n].end, pipe_limit + 1);
      const size_t found = s.substr(0, end).find('|', tree[n].begin);
      if (found != std::string_view::npos) {
        pipe_node = n;
        pipe = static_cast<uint32_t>(found);
        break;
      }
    }
    before_pipe = n;
  }
  const uint32_t target_end = pipe_node != kNoNode ? pipe : static_cast<uint32_t>(pos);
  const std::string_view target = s.substr(target_begin, target_end - target_begin);
  if (target.empty() || target.size() > kMaxWikiTarget || target.find('\n') != std::string_view::npos)
    return std::nullopt;

  const bool embed = outer.kind == BracketKind::Image;
  const uint32_t after_pipe = pipe_node != kNoNode ? pipe + 1 : static_cast<uint32_t>(pos);
  const bool labelled = !embed && pipe_node != kNoNode && after_pipe < pos;
  const TextAttribute target_attribute = attributes.build(target);
  const uint32_t source_offset = content->input_offset(target_begin);
  uint32_t detail;
  if (embed) {
    const TextAttribute size = attributes.build(s.substr(after_pipe, pos - after_pipe));
    detail = details.add(WikiEmbedDetail{target_attribute, size, source_offset});
  } else {
    detail = details.add(WikiLinkDetail{target_attribute, source_offset});
  }

  // The label starts a node of its own, split off before pairing moves the text that holds the pipe.
  if (labelled && tree[pipe_node].end > after_pipe) split_front(before_pipe, pipe_node, after_pipe);
  const int32_t root = InlineTree::root();
  // Marks of the target and marks crossing into the label are dropped.
  drop_delimiters_before(outer.delimiters, labelled ? after_pipe : static_cast<uint32_t>(pos));
  pop_bracket();
  pop_bracket();
  process_emphasis(outer.delimiters);

  const int32_t span = new_span(embed ? SpanType::WikiEmbed : SpanType::WikiLink, tree[outer_node].begin,
                                static_cast<uint32_t>(pos + 2), DetailSource::Stored, detail);
  tree.insert_after(root, tree.last_child(root), span);
  // Move the label (everything after the pipe) under the span, drop the rest.
  int32_t n = outer_node;
  while (n != span) {
    const int32_t next = tree[n].next;
    const bool in_label = labelled && tree[n].begin >= after_pipe;
    tree.unlink(root, before_outer, n);
    if (in_label) tree.append_child(span, n);
    n = next;
  }
  if (!embed && !labelled) {
    InlineNode text;
    text.begin = target_begin;
    text.end = target_end;
    tree.append_child(span, tree.add(text));
  }
  deactivate_links();
  return pos + 2;
}

// Removes the delimiters above `bottom` whose marks start before `limit`.
void InlineParser::State::drop_delimiters_before(int32_t bottom, uint32_t limit) {
  int32_t d = bottom == kNoNode ? first_delimiter() : delimiters[static_cast<size_t>(bottom)].next;
  while (d != kNoNode) {
    const int32_t next = delimiters[static_cast<size_t>(d)].next;
    if (mark_begin(d) < limit) remove_delimiter(d);
    d = next;
  }
}

int32_t InlineParser::State::first_delimiter() const {
  int32_t d = delimiter_top;
  if (d == kNoNode) return kNoNode;
  while (delimiters[static_cast<size_t>(d)].prev != kNoNode) d = delimiters[static_cast<size_t>(d)].prev;
  return d;
}

// The destination and title are read again when the link is reported (link_detail): only where
// they come from is kept.
std::optional<size_t> InlineParser::State::link(size_t pos) {
  const Bracket opener = brackets.back();
  DetailSource source = DetailSource::InlineLink;
  auto detail = static_cast<uint32_t>(pos + 2);
  std::optional<size_t> end;
  if (pos + 1 < s.size() && s[pos + 1] == '(') {
    if (const auto target = inline_link(pos + 2)) end = target->end;
  }
  if (!end) {
    const auto use = reference_link(opener, pos);
    if (!use) return std::nullopt;
    source = DetailSource::Reference;
    detail = use->definition;
    end = use->end;
  }
  const bool image = opener.kind == BracketKind::Image;
  finish_bracket_span(image ? SpanType::Image : SpanType::Link, source, detail, pos, static_cast<uint32_t>(*end));
  if (!image) deactivate_links();
  return end;
}

size_t InlineParser::State::skip_link_space(size_t p) const {
  while (p < s.size() && (is_space_or_tab(s[p]) || s[p] == '\n')) ++p;
  return p;
}

// After "(" at `p - 1`: destination, optional title, ")".
std::optional<InlineParser::State::LinkTarget> InlineParser::State::inline_link(size_t p) const {
  LinkTarget t{};
  p = skip_link_space(p);
  if (p < s.size() && s[p] != ')') {
    p = scan_link_destination(s, p, t.destination);
    if (p == std::string_view::npos) return std::nullopt;
  }
  const size_t after_destination = p;
  p = skip_link_space(p);
  if (p > after_destination) {
    const size_t title_end = scan_link_title(s, p, t.title);
    if (title_end != std::string_view::npos) p = skip_link_space(title_end);
  }
  if (p >= s.size() || s[p] != ')') return std::nullopt;
  t.end = p + 1;
  return t;
}

std::optional<InlineParser::State::ReferenceUse> InlineParser::State::reference_link(const Bracket& opener,
                                                                                     size_t pos) {
  if (references.empty()) return std::nullopt;
  const size_t text_begin = opener.pos + 1;
  std::string_view label = s.substr(text_begin, pos - text_begin);
  size_t end = pos + 1;
  if (end < s.size() && s[end] == '[') {
    const size_t close = scan_label(s, end);
    if (close != std::string_view::npos && close > end + 1) {
      label = s.substr(end + 1, close - end - 1);
      end = close + 1;
    } else if (close != std::string_view::npos) {
      end = close + 1;  // collapsed: the link text is the label
    }
  }
  if (!is_valid_label(label)) return std::nullopt;
  const std::optional<uint32_t> definition = references.lookup(label, emitter);
  if (!definition) return std::nullopt;
  return ReferenceUse{*definition, end};
}

}  // namespace qolm
