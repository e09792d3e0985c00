#include "inline_parser.h"

#include "inline_state.h"

#include "char_class.h"

namespace qolm {

const void* InlineParser::State::detail_of(const SpanPart& n) const {
  if (n.detail < 0) return nullptr;
  switch (n.span) {
    case SpanType::Link:
    case SpanType::Image: return &details.get<LinkDetail>(n.detail);
    case SpanType::WikiLink: return &details.get<WikiLinkDetail>(n.detail);
    case SpanType::WikiEmbed: return &details.get<WikiEmbedDetail>(n.detail);
    case SpanType::InlineComponent: return &details.get<InlineComponentDetail>(n.detail);
    default: return &details.get<AttrText>(n.detail);
  }
}

// Code and math text: each line end reported as one space.
void InlineParser::State::spaced_text(TextType kind, uint32_t begin, uint32_t end) {
  const std::string_view text = s.substr(begin, end - begin);
  size_t start = 0;
  for (size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', start)) {
    emitter.verbatim(kind, text.substr(start, nl - start));
    emitter.text(kind, " ");
    start = nl + 1;
  }
  emitter.verbatim(kind, text.substr(start));
}

// Line ends stay inside text nodes rather than taking a node each, so that a paragraph of many
// short lines holds few nodes. Trailing blanks of a line are not reported; two or more spaces right
// before its end (a tab after them does not count) make a hard break, as does HardSoftBreaks.
void InlineParser::State::broken_text(uint32_t begin, uint32_t end) {
  const std::string_view text = s.substr(begin, end - begin);
  size_t start = 0;
  for (size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', start)) {
    size_t line_end = nl;
    uint32_t spaces = 0;
    for (; line_end > start && text[line_end - 1] == ' '; --line_end) ++spaces;
    while (line_end > start && is_space_or_tab(text[line_end - 1])) --line_end;
    emitter.content(TextType::PlainText, text.substr(start, line_end - start));
    const bool hard = spaces >= 2 || flag(ParseFlag::HardSoftBreaks);
    emitter.text(hard ? TextType::HardBreak : TextType::SoftBreak, "\n");
    start = nl + 1;
  }
  emitter.content(TextType::PlainText, text.substr(start));
}

void InlineParser::State::report() {
  std::vector<ReportFrame>& stack = report_stack;
  stack.assign(1, {InlineTree::root(), tree.first_child(InlineTree::root())});
  while (!stack.empty() && !emitter.aborted()) {
    const int32_t parent = stack.back().node;
    const int32_t n = stack.back().child;
    if (n == kNoNode) {
      if (parent != InlineTree::root()) emitter.leave_span(tree.part(parent).span, detail_of(tree.part(parent)));
      stack.pop_back();
      continue;
    }
    stack.back().child = tree[n].next;
    const InlineNode& node = tree[n];
    const std::string_view inner = s.substr(node.inner_begin(), node.inner_end() - node.inner_begin());
    switch (node.kind) {
      case NodeKind::Text: broken_text(node.inner_begin(), node.inner_end()); break;
      case NodeKind::Entity: emitter.text(TextType::EntityRef, inner); break;
      case NodeKind::RawHtml: emitter.verbatim(TextType::RawHtml, inner); break;
      case NodeKind::HardBreak: emitter.text(TextType::HardBreak, "\n"); break;
      case NodeKind::Code:
      case NodeKind::Math: {
        const SpanPart& part = tree.part(n);
        emitter.enter_span(part.span, detail_of(part));
        spaced_text(node.kind == NodeKind::Code ? TextType::CodeText : TextType::MathText, node.inner_begin(),
                    node.inner_end());
        emitter.leave_span(part.span, detail_of(part));
        break;
      }
      case NodeKind::Span:
        emitter.enter_span(tree.part(n).span, detail_of(tree.part(n)));
        stack.push_back({n, tree.first_child(n)});
        break;
    }
  }
}

void InlineParser::State::run(const JoinedLines& joined) {
  reset(joined);
  scan();
  process_emphasis(kNoNode);
  if (bare_autolinks_on()) find_bare_autolinks();
  // Attribute text opens with "{": a block without one skips the pass and its work lists.
  if (flag(ParseFlag::Attributes) && s.find('{') != std::string_view::npos) attach_trailing_attributes();
  report();
}

InlineParser::InlineParser(Emitter& emitter, ReferenceTable& references)
    : state_(std::make_unique<State>(emitter, references)) {}

InlineParser::~InlineParser() = default;

void InlineParser::report(const JoinedLines& content) { state_->run(content); }

}  // namespace qolm
