/*
 * Turns one block's joined text into a tree of inline nodes and reports that tree to the emitter
 * as enter, text and leave calls. Scanning makes the nodes and emphasis pairing wraps them in
 * spans; two optional passes then rework the finished tree before the walk that reports it.
 * Details that can be read from the block text again are built when a span is entered and dropped
 * after it is left. They form a stack that follows the nesting of the open spans, and their
 * strings share one attribute store.
 */
#include "inline_parser.h"

#include <cassert>

#include "char_class.h"
#include "inline_state.h"
#include "layout_checks.h"

namespace qolm {

namespace {

// Whether a span's detail record is built while it is reported, rather than stored.
bool builds_detail(const SpanPart& part) {
  return part.source() == DetailSource::InlineLink || part.source() == DetailSource::Reference ||
         part.source() == DetailSource::Component || part.trailing_attributes;
}

bool is_link(SpanType type) { return type == SpanType::Link || type == SpanType::Image; }

}  // namespace

// For a built detail this answers with the top of `built_details`, so it is right only for the
// innermost open span, between its build_detail and drop_detail.
const void* InlineParser::State::detail_of(int32_t n) const {
  const SpanPart& part = tree.part(n);
  if (builds_detail(part)) {
    return std::visit([](const auto& detail) -> const void* { return &detail; }, built_details.back());
  }
  // Plain emphasis, or code without trailing attributes, has no record and reports null.
  if (part.source() != DetailSource::Stored) return nullptr;
  switch (part.type()) {
    case SpanType::Link:
    case SpanType::Image: return &details.get<LinkDetail>(part.stored_detail());
    case SpanType::WikiLink: return &details.get<WikiLinkDetail>(part.stored_detail());
    case SpanType::WikiEmbed: return &details.get<WikiEmbedDetail>(part.stored_detail());
    default:
      assert(part.type() == SpanType::AttrSpan);
      return &details.get<AttrText>(part.stored_detail());
  }
}

const void* InlineParser::State::build_detail(int32_t n) {
  const SpanPart& part = tree.part(n);
  if (!builds_detail(part)) return detail_of(n);
  const InlineNode& node = tree[n];
  if (part.source() == DetailSource::Component) {
    built_details.emplace_back(component_detail(node));
  } else if (is_link(part.type())) {
    // A copy: the trailing attributes below go on it and leave the stored record as it was.
    LinkDetail link =
        part.source() == DetailSource::Stored ? details.get<LinkDetail>(part.stored_detail()) : link_detail(part);
    if (part.trailing_attributes) {
      const AttrText attrs = trailing_attribute_text(node);
      link.attrs = attrs.data;
      link.attrs_length = attrs.length;
    }
    built_details.emplace_back(link);
  } else {
    // What remains is a span such as emphasis or code whose whole detail is its trailing attribute
    // text.
    built_details.emplace_back(trailing_attribute_text(node));
  }
  return detail_of(n);
}

// Call after leave_span, which is still given the record. The test is the one build_detail makes,
// so pushes and pops stay paired.
void InlineParser::State::drop_detail(int32_t n) {
  if (!builds_detail(tree.part(n))) return;
  built_details.pop_back();
  // Records of enclosing spans may still point into the store, so it is emptied only once the last
  // one is gone.
  if (built_details.empty()) built_attributes.clear();
}

LinkDetail InlineParser::State::link_detail(const SpanPart& part) {
  std::string_view destination;
  std::string_view title;
  if (part.source() == DetailSource::Reference) {
    const ReferenceDefinition definition = references.definition(part.definition());
    destination = definition.destination;
    title = definition.title;
  } else if (const std::optional<LinkTarget> target = inline_link(part.link_contents())) {
    destination = target->destination;
    title = target->title;
  }
  // The attribute fields stay empty here; build_detail fills them in when braces follow the span.
  return {built_attributes.build(destination), built_attributes.build(title), nullptr, 0, 0};
}

// A component's text is ":", its name, then "[" contents "]" or neither, then "{" attribute text "}"
// or nothing.
InlineComponentDetail InlineParser::State::component_detail(const InlineNode& node) {
  const uint32_t name_begin = node.begin + 1;
  uint32_t name_end = name_begin;
  while (name_end < node.end && (is_ascii_alnum(s[name_end]) || s[name_end] == '-')) ++name_end;
  uint32_t brace = name_end;
  // A "[" at or past the node's end is ordinary text after the component: an unclosed one after a
  // dashed name, as in ":a-b[x", is left out of the span.
  if (name_end < node.end && s[name_end] == '[') {
    const int32_t close = matching_bracket_on_line(name_end);
    brace = close >= 0 ? static_cast<uint32_t>(close) + 1 : node.end;
  }
  InlineComponentDetail detail{built_attributes.build(s.substr(name_begin, name_end - name_begin)), nullptr, 0};
  if (brace < node.end) {
    detail.attrs = s.data() + brace + 1;
    // Leaves out both braces. For ":icon[hi]{a=1}" at 0, `brace` is 9 and the end 14, which gives
    // 3 bytes, "a=1".
    detail.attrs_length = node.end - brace - 2;
  }
  return detail;
}

// Needs a matched "{" exactly at the node's end, which holds once `trailing_attributes` is set; a
// -1 from the match would wrap. For "*a*{.b}" the end is 3 and `close` 6, so the text is the 2
// bytes from 4.
AttrText InlineParser::State::trailing_attribute_text(const InlineNode& node) {
  const auto close = static_cast<uint32_t>(matching_brace(node.end));
  return {s.data() + node.end + 1, close - node.end - 1};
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
    // Spaces are counted before tabs are stripped: "a \t" and two spaces make a hard break, "a",
    // two spaces and a tab a soft one.
    for (; line_end > start && text[line_end - 1] == ' '; --line_end) ++spaces;
    while (line_end > start && is_space_or_tab(text[line_end - 1])) --line_end;
    emitter.content(TextType::PlainText, text.substr(start, line_end - start));
    const bool hard = spaces >= 2 || flag(ParseFlag::HardSoftBreaks);
    emitter.text(hard ? TextType::HardBreak : TextType::SoftBreak, "\n");
    start = nl + 1;
  }
  // No line end follows this piece within the node, so its trailing blanks are kept.
  emitter.content(TextType::PlainText, text.substr(start));
}

// Walks the tree depth first with its own stack, so deep nesting does not deepen the call stack.
// Each frame holds a span and its next child to report.
void InlineParser::State::report() {
  std::vector<ReportFrame>& stack = report_stack;
  stack.assign(1, {InlineTree::root(), tree.first_child(InlineTree::root())});
  // An aborted walk stops with spans still open and their details undropped, so both are cleared
  // at the start.
  built_details.clear();
  built_attributes.clear();
  while (!stack.empty() && !emitter.aborted()) {
    const int32_t parent = stack.back().node;
    const int32_t n = stack.back().child;
    if (n == kNoNode) {
      if (parent != InlineTree::root()) {
        // Details of the spans inside were dropped as those were left, so the top one is this
        // span's again.
        emitter.leave_span(tree.part(parent).type(), detail_of(parent));
        drop_detail(parent);
      }
      stack.pop_back();
      continue;
    }
    // Step on before a child span pushes its frame: the top is then another one, and the walk must
    // resume here at the sibling.
    stack.back().child = tree[n].next;
    const InlineNode& node = tree[n];
    const std::string_view inner = s.substr(node.inner_begin(), node.inner_end() - node.inner_begin());
    switch (node.kind) {
      case NodeKind::Text: broken_text(node.inner_begin(), node.inner_end()); break;
      case NodeKind::Entity: emitter.text(TextType::EntityRef, inner); break;
      case NodeKind::RawHtml: emitter.verbatim(TextType::RawHtml, inner); break;
      case NodeKind::HardBreak: emitter.text(TextType::HardBreak, "\n"); break;
      case NodeKind::Removed: break;
      case NodeKind::Code:
      case NodeKind::Math: {
        const SpanType type = tree.part(n).type();
        // Code and math have text but no children to walk, so they are entered and left in one
        // step without a frame.
        emitter.enter_span(type, build_detail(n));
        spaced_text(node.kind == NodeKind::Code ? TextType::CodeText : TextType::MathText, node.inner_begin(),
                    node.inner_end());
        emitter.leave_span(type, detail_of(n));
        drop_detail(n);
        break;
      }
      case NodeKind::Span:
        emitter.enter_span(tree.part(n).type(), build_detail(n));
        stack.push_back({n, tree.first_child(n)});
        break;
    }
  }
}

void InlineParser::State::run(const JoinedLines& joined) {
  reset(joined);
  scan();
  process_emphasis(kNoNode);
  // Every delimiter run and bracket is resolved or text now.
  assert(delimiter_top == kNoNode);
  delimiters.release_if_large();
  brackets.release_if_large();
  // Runs after pairing, when marks that stayed text can be merged with their neighbours and an
  // address holding "_" is seen whole. It comes before the attribute pass because the links it
  // makes may take trailing attributes too.
  if (bare_autolinks_on()) find_bare_autolinks();
  // Attribute text opens with "{": a block without one skips the pass and its work lists.
  if (flag(ParseFlag::Attributes) && s.find('{') != std::string_view::npos) attach_trailing_attributes();
  check_inline_tree(s, tree);
  report();
}

InlineParser::InlineParser(Emitter& emitter, ReferenceTable& references)
    : state_(std::make_unique<State>(emitter, references)) {}

InlineParser::~InlineParser() = default;

void InlineParser::report(const JoinedLines& content) { state_->run(content); }

}  // namespace qolm
