#include "inline_parser.h"

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "autolinks.h"
#include "char_class.h"
#include "html_syntax.h"
#include "inline_nodes.h"
#include "text_attribute.h"

namespace qolm {

namespace {

constexpr uint32_t kMaxCodeSpanRun = 32;
constexpr uint32_t kMaxBracketedComponents = 16;
constexpr uint32_t kMaxWikiTarget = 100;

// A delimiter run waiting for its partner: "*", "_", "~", "=", "$", or "(" / "[" for backslash math.
struct Delimiter {
  char ch;
  int32_t node;
  uint32_t length;
  uint32_t original_length;
  bool can_open;
  bool can_close;
  uint32_t mark_begin;  // the raw mark in the block text
  uint32_t mark_end;
  int32_t prev;
  int32_t next;
};

enum class BracketKind : uint8_t { Link, Image, Component };

struct Bracket {
  BracketKind kind;
  int32_t node;        // the text node of "[", "![" or ":name["
  int32_t delimiters;  // top of the delimiter stack when pushed
  uint32_t pos;        // of the "["
  uint32_t close = 0;  // components: the matching "]"
  uint32_t name_begin = 0;
  uint32_t name_end = 0;
};

using SpanDetail = std::variant<AttrText, LinkDetail, WikiLinkDetail, WikiEmbedDetail, InlineComponentDetail>;

// Character class next to a delimiter run: 0 whitespace or line edge, 1 punctuation, 2 other.
struct Neighbour {
  int cls;
  bool cjk;
};

Neighbour classify(uint32_t cp) {
  if (is_unicode_whitespace(cp)) return {0, false};
  if (is_unicode_punctuation(cp)) return {1, false};
  return {2, is_cjk(cp)};
}

}  // namespace

struct InlineParser::State {
  State(Emitter& e, ReferenceTable& r) : emitter(e), references(r), flags(e.flags()) {}

  Emitter& emitter;
  ReferenceTable& references;
  uint32_t flags;

  // Per block.
  std::string_view s;
  const JoinedLines* content = nullptr;
  InlineTree tree;
  std::vector<Delimiter> delimiters;
  int32_t delimiter_top = kNoNode;
  std::vector<Bracket> brackets;
  size_t link_barrier = 0;  // "[" openers below this index can no longer make links
  std::deque<SpanDetail> details;
  AttributeStore attributes;
  HtmlFinders html;
  std::array<std::vector<uint32_t>, kMaxCodeSpanRun + 1> backtick_runs;
  std::array<size_t, kMaxCodeSpanRun + 1> backtick_cursor{};
  bool backticks_collected = false;
  std::vector<int32_t> brace_match;
  bool braces_matched = false;
  std::vector<int32_t> bracket_match;
  bool brackets_matched = false;
  uint32_t bracketed_components = 0;
  std::vector<uint32_t> claimed_attributes;

  bool flag(uint32_t f) const { return (flags & f) != 0; }

  // ------------------------------------------------------------------ setup

  void reset(const JoinedLines& joined) {
    content = &joined;
    s = joined.text();
    tree.reset();
    delimiters.clear();
    delimiter_top = kNoNode;
    brackets.clear();
    link_barrier = 0;
    details.clear();
    attributes.clear();
    html = HtmlFinders{};
    backticks_collected = false;
    braces_matched = false;
    brackets_matched = false;
    bracketed_components = 0;
    claimed_attributes.clear();
  }

  int32_t add_leaf(NodeKind kind, uint32_t begin, uint32_t end) {
    return add_leaf(kind, begin, end, begin, end);
  }

  int32_t add_leaf(NodeKind kind, uint32_t begin, uint32_t end, uint32_t inner_begin, uint32_t inner_end) {
    InlineNode node;
    node.kind = kind;
    node.begin = begin;
    node.end = end;
    node.inner_begin = inner_begin;
    node.inner_end = inner_end;
    const int32_t index = tree.add(node);
    tree.append_child(InlineTree::root(), index);
    return index;
  }

  int32_t new_span(SpanType type, uint32_t begin, uint32_t end, int32_t detail = -1) {
    InlineNode node;
    node.kind = NodeKind::Span;
    node.span = type;
    node.begin = begin;
    node.end = end;
    node.detail = detail;
    return tree.add(node);
  }

  int32_t add_detail(SpanDetail detail) {
    details.push_back(detail);
    return static_cast<int32_t>(details.size() - 1);
  }

  // ------------------------------------------------------------------ lookup tables

  void collect_backtick_runs() {
    backticks_collected = true;
    for (auto& runs : backtick_runs) runs.clear();
    backtick_cursor.fill(0);
    for (size_t p = 0; p < s.size();) {
      if (s[p] != '`') {
        ++p;
        continue;
      }
      size_t q = p;
      while (q < s.size() && s[q] == '`') ++q;
      if (q - p <= kMaxCodeSpanRun) backtick_runs[q - p].push_back(static_cast<uint32_t>(p));
      p = q;
    }
  }

  // The start of the first backtick run of exactly `length` after `from`, or npos.
  size_t closing_backticks(uint32_t length, size_t from) {
    if (!backticks_collected) collect_backtick_runs();
    auto& runs = backtick_runs[length];
    size_t& cursor = backtick_cursor[length];
    while (cursor < runs.size() && runs[cursor] < from) ++cursor;
    return cursor < runs.size() ? runs[cursor] : std::string_view::npos;
  }

  // For every `open` byte of the block, the position of its matching `close` (pairs nest), -1 when
  // unmatched; with `per_line`, pairs do not cross line ends.
  std::vector<int32_t> match_pairs(char open, char close, bool per_line) const {
    std::vector<int32_t> match(s.size(), -1);
    std::vector<uint32_t> pending;
    for (size_t p = 0; p < s.size(); ++p) {
      if (per_line && s[p] == '\n') {
        pending.clear();
      } else if (s[p] == open) {
        pending.push_back(static_cast<uint32_t>(p));
      } else if (s[p] == close && !pending.empty()) {
        match[pending.back()] = static_cast<int32_t>(p);
        pending.pop_back();
      }
    }
    return match;
  }

  int32_t matching_brace(size_t pos) {
    if (!braces_matched) {
      braces_matched = true;
      brace_match = match_pairs('{', '}', false);
    }
    return pos < s.size() ? brace_match[pos] : -1;
  }

  int32_t matching_bracket_on_line(size_t pos) {
    if (!brackets_matched) {
      brackets_matched = true;
      bracket_match = match_pairs('[', ']', true);
    }
    return bracket_match[pos];
  }

  int32_t matching_brace_on_line(size_t pos) {
    const int32_t close = matching_brace(pos);
    if (close < 0) return -1;
    const size_t line_end = s.find('\n', pos);
    return line_end == std::string_view::npos || static_cast<size_t>(close) < line_end ? close : -1;
  }

  // ------------------------------------------------------------------ scanning

  bool is_trigger(char c) const {
    switch (c) {
      case '\n': case '\\': case '`': case '*': case '_': case '[': case ']': case '!': case '<': case '&':
        return true;
      case '~': return flag(ParseFlag::Strikethrough);
      case '=': return flag(ParseFlag::Highlight);
      case '$': return flag(ParseFlag::Math);
      case ':': return flag(ParseFlag::Components);
      case '|': return flag(ParseFlag::WikiLinks);
      default: return false;
    }
  }

  void scan() {
    std::array<bool, 256> trigger{};
    for (int c = 0; c < 256; ++c) trigger[static_cast<size_t>(c)] = is_trigger(static_cast<char>(c));
    size_t text_start = 0;
    size_t pos = 0;
    while (pos < s.size()) {
      if (!trigger[static_cast<unsigned char>(s[pos])]) {
        ++pos;
        continue;
      }
      const std::optional<size_t> next = handle(pos, text_start);
      if (!next) {
        ++pos;
        continue;
      }
      text_start = pos = *next;
    }
    flush_text(text_start, s.size());
  }

  void flush_text(size_t begin, size_t end) {
    if (end > begin) add_leaf(NodeKind::Text, static_cast<uint32_t>(begin), static_cast<uint32_t>(end));
  }

  // Handles the trigger at `pos`; returns where scanning resumes, or nothing when the byte is text.
  // Text before `pos` is flushed first whenever something is made.
  std::optional<size_t> handle(size_t pos, size_t text_start) {
    const char c = s[pos];
    auto flush = [&] { flush_text(text_start, pos); };
    switch (c) {
      case '\n': flush(); return line_break(pos);
      case '\\': return backslash(pos, flush);
      case '`': flush(); return code_span(pos);
      case '*': case '_': flush(); return emphasis_run(pos);
      case '~': return limited_run(pos, '~', 1, 2, flush);
      case '=': return limited_run(pos, '=', 2, 2, flush);
      case '$': return limited_run(pos, '$', 1, 2, flush);
      case '[': flush(); return open_bracket(pos, BracketKind::Link);
      case '!':
        if (pos + 1 < s.size() && s[pos + 1] == '[') {
          flush();
          return open_bracket(pos, BracketKind::Image);
        }
        return std::nullopt;
      case ']': flush(); return close_bracket(pos);
      case '<': return angle(pos, flush);
      case '&': {
        const size_t length = match_entity(s, pos);
        if (length == 0) return std::nullopt;
        flush();
        add_leaf(NodeKind::Entity, static_cast<uint32_t>(pos), static_cast<uint32_t>(pos + length));
        return pos + length;
      }
      case ':': return component(pos, flush);
      case '|':
        flush();
        add_leaf(NodeKind::Text, static_cast<uint32_t>(pos), static_cast<uint32_t>(pos + 1));
        return pos + 1;
      default: return std::nullopt;
    }
  }

  size_t line_break(size_t pos) {
    // Trailing blanks of the line are not reported; two or more spaces make a hard break.
    uint32_t spaces = 0;
    const int32_t last = tree[InlineTree::root()].last;
    if (last != kNoNode && tree[last].kind == NodeKind::Text && tree[last].end == pos) {
      InlineNode& text = tree[last];
      while (text.inner_end > text.inner_begin && is_space_or_tab(s[text.inner_end - 1])) {
        if (s[text.inner_end - 1] == ' ') ++spaces;
        --text.inner_end;
      }
    }
    const bool hard = spaces >= 2 || flag(ParseFlag::HardSoftBreaks);
    add_leaf(hard ? NodeKind::HardBreak : NodeKind::SoftBreak, static_cast<uint32_t>(pos), static_cast<uint32_t>(pos + 1));
    return pos + 1;
  }

  template <typename Flush>
  std::optional<size_t> backslash(size_t pos, Flush flush) {
    if (pos + 1 >= s.size()) return std::nullopt;
    const char next = s[pos + 1];
    if (next == '\n') {
      flush();
      add_leaf(NodeKind::HardBreak, static_cast<uint32_t>(pos), static_cast<uint32_t>(pos + 2));
      return pos + 2;
    }
    if (!is_ascii_punct(next)) return std::nullopt;
    flush();
    const int32_t node = add_leaf(NodeKind::Text, static_cast<uint32_t>(pos), static_cast<uint32_t>(pos + 2),
                                  static_cast<uint32_t>(pos + 1), static_cast<uint32_t>(pos + 2));
    if (flag(ParseFlag::Math) && (next == '(' || next == '[' || next == ')' || next == ']')) {
      const bool opens = next == '(' || next == '[';
      push_delimiter({opens ? next : (next == ')' ? '(' : '['), node, 1, 1, opens, !opens,
                      static_cast<uint32_t>(pos), static_cast<uint32_t>(pos + 2), kNoNode, kNoNode});
    }
    return pos + 2;
  }

  size_t code_span(size_t pos) {
    size_t run_end = pos;
    while (run_end < s.size() && s[run_end] == '`') ++run_end;
    const auto length = static_cast<uint32_t>(run_end - pos);
    const size_t close = length <= kMaxCodeSpanRun ? closing_backticks(length, run_end) : std::string_view::npos;
    if (close == std::string_view::npos) {
      add_leaf(NodeKind::Text, static_cast<uint32_t>(pos), static_cast<uint32_t>(run_end));
      return run_end;
    }
    size_t inner_begin = run_end;
    size_t inner_end = close;
    auto is_space = [](char c) { return c == ' ' || c == '\n'; };
    if (inner_end - inner_begin >= 2 && is_space(s[inner_begin]) && is_space(s[inner_end - 1])) {
      bool only_spaces = true;
      for (size_t i = inner_begin; i < inner_end && only_spaces; ++i) only_spaces = is_space(s[i]);
      if (!only_spaces) {
        ++inner_begin;
        --inner_end;
      }
    }
    const int32_t node = add_leaf(NodeKind::Code, static_cast<uint32_t>(pos), static_cast<uint32_t>(close + length),
                                  static_cast<uint32_t>(inner_begin), static_cast<uint32_t>(inner_end));
    tree[node].span = SpanType::CodeSpan;
    return close + length;
  }

  Neighbour before(size_t pos) const {
    if (pos == 0 || s[pos - 1] == '\n') return {0, false};
    return classify(decode_utf8_before(s, pos).code_point);
  }

  Neighbour after(size_t pos) const {
    if (pos >= s.size() || s[pos] == '\n') return {0, false};
    return classify(decode_utf8(s, pos).code_point);
  }

  size_t emphasis_run(size_t pos) {
    const char c = s[pos];
    size_t end = pos;
    while (end < s.size() && s[end] == c) ++end;
    const int32_t node = add_leaf(NodeKind::Text, static_cast<uint32_t>(pos), static_cast<uint32_t>(end));
    const Neighbour b = before(pos);
    const Neighbour a = after(end);
    if ((c == '_' && b.cls == 2 && a.cls == 2) || (b.cls == 0 && a.cls == 0)) return end;
    bool can_close = b.cls >= a.cls && b.cls > 0;
    bool can_open = a.cls > 0 && a.cls >= b.cls;
    if (b.cls == 2 && a.cls == 1 && b.cjk) can_open = true;
    if (b.cls == 1 && a.cls == 2 && a.cjk) can_close = true;
    if (can_open || can_close) {
      const auto length = static_cast<uint32_t>(end - pos);
      push_delimiter({c, node, length, length, can_open, can_close, static_cast<uint32_t>(pos),
                      static_cast<uint32_t>(end), kNoNode, kNoNode});
    }
    return end;
  }

  // "~", "==" and "$": runs of `min`..`max` characters; longer or shorter runs are text.
  template <typename Flush>
  std::optional<size_t> limited_run(size_t pos, char c, size_t min, size_t max, Flush flush) {
    size_t end = pos;
    while (end < s.size() && s[end] == c) ++end;
    const size_t length = end - pos;
    flush();
    const int32_t node = add_leaf(NodeKind::Text, static_cast<uint32_t>(pos), static_cast<uint32_t>(end));
    if (length < min || length > max) return end;
    const Neighbour b = before(pos);
    const Neighbour a = after(end);
    const bool word_before = b.cls == 2 && !b.cjk;
    const bool word_after = a.cls == 2 && !a.cjk;
    bool can_open = !word_before;
    bool can_close = !word_after;
    if (length == 2 && c != '$' && word_before && word_after) can_open = can_close = true;
    if (can_open || can_close) {
      push_delimiter({c, node, static_cast<uint32_t>(length), static_cast<uint32_t>(length), can_open, can_close,
                      static_cast<uint32_t>(pos), static_cast<uint32_t>(end), kNoNode, kNoNode});
    }
    return end;
  }

  void push_delimiter(Delimiter d) {
    d.prev = delimiter_top;
    d.next = kNoNode;
    delimiters.push_back(d);
    const auto index = static_cast<int32_t>(delimiters.size() - 1);
    if (delimiter_top != kNoNode) delimiters[static_cast<size_t>(delimiter_top)].next = index;
    delimiter_top = index;
  }

  void remove_delimiter(int32_t index) {
    Delimiter& d = delimiters[static_cast<size_t>(index)];
    if (d.prev != kNoNode) delimiters[static_cast<size_t>(d.prev)].next = d.next;
    if (d.next != kNoNode) {
      delimiters[static_cast<size_t>(d.next)].prev = d.prev;
    } else {
      delimiter_top = d.prev;
    }
  }

  size_t open_bracket(size_t pos, BracketKind kind) {
    const size_t end = kind == BracketKind::Image ? pos + 2 : pos + 1;
    const int32_t node = add_leaf(NodeKind::Text, static_cast<uint32_t>(pos), static_cast<uint32_t>(end));
    brackets.push_back({kind, node, delimiter_top, static_cast<uint32_t>(end - 1)});
    return end;
  }

  template <typename Flush>
  std::optional<size_t> angle(size_t pos, Flush flush) {
    const AutolinkMatch link = match_bracketed_autolink(s, pos);
    if (link.kind != AutolinkKind::None) {
      flush();
      const std::string_view text = s.substr(link.begin, link.end - link.begin);
      const std::string destination = link.kind == AutolinkKind::Email ? "mailto:" + std::string(text) : std::string(text);
      const int32_t span = add_autolink(static_cast<uint32_t>(pos), static_cast<uint32_t>(link.end + 1), link, destination);
      tree.append_child(InlineTree::root(), span);
      return link.end + 1;
    }
    if (flag(ParseFlag::NoInlineHtml)) return std::nullopt;
    const size_t end = scan_inline_html(s, pos, html);
    if (end == 0) return std::nullopt;
    flush();
    add_leaf(NodeKind::RawHtml, static_cast<uint32_t>(pos), static_cast<uint32_t>(end));
    return end;
  }

  // A Link span with auto_link set around the plain text of `link`.
  int32_t add_autolink(uint32_t begin, uint32_t end, const AutolinkMatch& link, const std::string& destination) {
    const TextAttribute dest = attributes.build(destination, true);
    const int32_t span = new_span(SpanType::Link, begin, end,
                                  add_detail(LinkDetail{dest, AttributeStore::empty(), nullptr, 0, 1}));
    InlineNode text;
    text.begin = text.inner_begin = static_cast<uint32_t>(link.begin);
    text.end = text.inner_end = static_cast<uint32_t>(link.end);
    const int32_t text_node = tree.add(text);
    tree.append_child(span, text_node);
    return span;
  }

  template <typename Flush>
  std::optional<size_t> component(size_t pos, Flush flush) {
    if (pos > 0 && is_ascii_alnum(s[pos - 1])) return std::nullopt;
    if (pos + 1 >= s.size() || !is_ascii_letter(s[pos + 1])) return std::nullopt;
    size_t name_end = pos + 1;
    bool dashed = false;
    while (name_end < s.size() && (is_ascii_alnum(s[name_end]) || s[name_end] == '-')) {
      dashed |= s[name_end] == '-';
      ++name_end;
    }
    if (name_end < s.size() && s[name_end] == '[' && bracketed_components < kMaxBracketedComponents) {
      const int32_t close = matching_bracket_on_line(name_end);
      if (close >= 0) {
        ++bracketed_components;
        flush();
        const int32_t node = add_leaf(NodeKind::Text, static_cast<uint32_t>(pos), static_cast<uint32_t>(name_end + 1));
        Bracket b{BracketKind::Component, node, delimiter_top, static_cast<uint32_t>(name_end)};
        b.close = static_cast<uint32_t>(close);
        b.name_begin = static_cast<uint32_t>(pos + 1);
        b.name_end = static_cast<uint32_t>(name_end);
        brackets.push_back(b);
        return name_end + 1;
      }
    }
    const int32_t attrs_close = name_end < s.size() && s[name_end] == '{' ? matching_brace_on_line(name_end) : -1;
    if (attrs_close < 0 && !dashed) return std::nullopt;
    flush();
    const size_t end = attrs_close >= 0 ? static_cast<size_t>(attrs_close) + 1 : name_end;
    const int32_t span = new_span(SpanType::InlineComponent, static_cast<uint32_t>(pos), static_cast<uint32_t>(end),
                                  component_detail(pos + 1, name_end, name_end, attrs_close));
    tree.append_child(InlineTree::root(), span);
    return end;
  }

  int32_t component_detail(size_t name_begin, size_t name_end, size_t brace, int32_t brace_close) {
    InlineComponentDetail detail{attributes.build(s.substr(name_begin, name_end - name_begin)), nullptr, 0};
    if (brace_close >= 0) {
      detail.attrs = s.data() + brace + 1;
      detail.attrs_length = static_cast<uint32_t>(static_cast<size_t>(brace_close) - brace - 1);
    }
    return add_detail(detail);
  }

  // ------------------------------------------------------------------ brackets

  std::optional<size_t> close_bracket(size_t pos) {
    // Component brackets that were skipped over (their "]" sat inside a code span) failed.
    while (!brackets.empty() && brackets.back().kind == BracketKind::Component && brackets.back().close < pos) {
      pop_bracket();
    }
    auto literal = [&] {
      add_leaf(NodeKind::Text, static_cast<uint32_t>(pos), static_cast<uint32_t>(pos + 1));
      return pos + 1;
    };
    if (brackets.empty()) return literal();
    const size_t top = brackets.size() - 1;
    const Bracket opener = brackets[top];
    if (opener.kind == BracketKind::Component) {
      if (opener.close != pos) return literal();
      return close_component(pos);
    }
    if (opener.kind == BracketKind::Link && top < link_barrier) {
      pop_bracket();
      return literal();
    }
    if (flag(ParseFlag::WikiLinks)) {
      if (auto end = wiki_link(pos)) return end;
    }
    if (auto end = link(pos)) return end;
    if (flag(ParseFlag::Attributes) && opener.kind == BracketKind::Link && pos + 1 < s.size() && s[pos + 1] == '{') {
      const int32_t brace_close = matching_brace(pos + 1);
      if (brace_close >= 0) {
        const AttrText attrs{s.data() + pos + 2, static_cast<uint32_t>(brace_close - static_cast<int32_t>(pos) - 2)};
        finish_bracket_span(SpanType::AttrSpan, add_detail(attrs), static_cast<uint32_t>(brace_close + 1));
        return static_cast<size_t>(brace_close) + 1;
      }
    }
    pop_bracket();
    return literal();
  }

  // Wraps everything after the top bracket's node into a span ending at `end`; the bracket's node
  // and the bracket go away.
  int32_t finish_bracket_span(SpanType type, int32_t detail, uint32_t end) {
    const Bracket opener = brackets.back();
    pop_bracket();
    process_emphasis(opener.delimiters);
    const int32_t span = new_span(type, tree[opener.node].begin, end, detail);
    const int32_t first = tree[opener.node].next;
    const int32_t root = InlineTree::root();
    if (first == kNoNode) {
      tree.insert_after(root, opener.node, span);
    } else {
      tree.wrap(root, first, tree[root].last, span);
    }
    tree.unlink(root, opener.node);
    return span;
  }

  size_t close_component(size_t pos) {
    const Bracket opener = brackets.back();
    size_t end = pos + 1;
    int32_t brace_close = -1;
    if (end < s.size() && s[end] == '{') {
      brace_close = matching_brace_on_line(end);
      if (brace_close >= 0) end = static_cast<size_t>(brace_close) + 1;
    }
    const int32_t detail = component_detail(opener.name_begin, opener.name_end, pos + 1, brace_close);
    finish_bracket_span(SpanType::InlineComponent, detail, static_cast<uint32_t>(end));
    return end;
  }

  void deactivate_links() { link_barrier = brackets.size(); }

  void pop_bracket() {
    brackets.pop_back();
    link_barrier = std::min(link_barrier, brackets.size());
  }

  std::optional<size_t> wiki_link(size_t pos) {
    if (pos + 1 >= s.size() || s[pos + 1] != ']' || brackets.size() < 2) return std::nullopt;
    const Bracket inner = brackets[brackets.size() - 1];
    const Bracket outer = brackets[brackets.size() - 2];
    if (inner.kind != BracketKind::Link || outer.kind == BracketKind::Component || outer.pos + 1 != inner.pos)
      return std::nullopt;
    const uint32_t target_begin = inner.pos + 1;
    // The first pipe ends the target; one beyond the longest target cannot.
    int32_t pipe = kNoNode;
    for (int32_t n = tree[inner.node].next; n != kNoNode && tree[n].begin <= target_begin + kMaxWikiTarget;
         n = tree[n].next) {
      if (tree[n].kind == NodeKind::Text && tree[n].end - tree[n].begin == 1 && s[tree[n].begin] == '|') {
        pipe = n;
        break;
      }
    }
    const uint32_t target_end = pipe != kNoNode ? tree[pipe].begin : static_cast<uint32_t>(pos);
    const std::string_view target = s.substr(target_begin, target_end - target_begin);
    if (target.empty() || target.size() > kMaxWikiTarget || target.find('\n') != std::string_view::npos)
      return std::nullopt;

    const bool embed = outer.kind == BracketKind::Image;
    const uint32_t after_pipe = pipe != kNoNode ? tree[pipe].end : static_cast<uint32_t>(pos);
    const bool labelled = !embed && pipe != kNoNode && after_pipe < pos;
    const TextAttribute target_attribute = attributes.build(target);
    const uint32_t source_offset = content->input_offset(target_begin);
    int32_t detail;
    if (embed) {
      const TextAttribute size = attributes.build(s.substr(after_pipe, pos - after_pipe));
      detail = add_detail(WikiEmbedDetail{target_attribute, size, source_offset});
    } else {
      detail = add_detail(WikiLinkDetail{target_attribute, source_offset});
    }

    const int32_t root = InlineTree::root();
    // Marks of the target and marks crossing into the label are dropped.
    drop_delimiters_before(outer.delimiters, labelled ? after_pipe : static_cast<uint32_t>(pos));
    pop_bracket();
    pop_bracket();
    process_emphasis(outer.delimiters);

    const int32_t span = new_span(embed ? SpanType::WikiEmbed : SpanType::WikiLink, tree[outer.node].begin,
                                  static_cast<uint32_t>(pos + 2), detail);
    tree.insert_after(root, tree[root].last, span);
    // Move the label (everything after the pipe) under the span, drop the rest.
    int32_t n = outer.node;
    while (n != span) {
      const int32_t next = tree[n].next;
      const bool in_label = labelled && tree[n].begin >= after_pipe;
      tree.unlink(root, n);
      if (in_label) tree.append_child(span, n);
      n = next;
    }
    if (!embed && !labelled) {
      InlineNode text;
      text.begin = text.inner_begin = target_begin;
      text.end = text.inner_end = target_end;
      tree.append_child(span, tree.add(text));
    }
    deactivate_links();
    return pos + 2;
  }

  // Removes the delimiters above `bottom` whose marks start before `limit`.
  void drop_delimiters_before(int32_t bottom, uint32_t limit) {
    int32_t d = bottom == kNoNode ? first_delimiter() : delimiters[static_cast<size_t>(bottom)].next;
    while (d != kNoNode) {
      const int32_t next = delimiters[static_cast<size_t>(d)].next;
      if (delimiters[static_cast<size_t>(d)].mark_begin < limit) remove_delimiter(d);
      d = next;
    }
  }

  int32_t first_delimiter() const {
    int32_t d = delimiter_top;
    if (d == kNoNode) return kNoNode;
    while (delimiters[static_cast<size_t>(d)].prev != kNoNode) d = delimiters[static_cast<size_t>(d)].prev;
    return d;
  }

  struct LinkTarget {
    std::string_view destination;
    std::string_view title;
    size_t end;
  };

  std::optional<size_t> link(size_t pos) {
    const Bracket opener = brackets.back();
    std::optional<LinkTarget> target;
    if (pos + 1 < s.size() && s[pos + 1] == '(') target = inline_link(pos + 2);
    if (!target) target = reference_link(opener, pos);
    if (!target) return std::nullopt;
    const bool image = opener.kind == BracketKind::Image;
    const LinkDetail detail{attributes.build(target->destination), attributes.build(target->title), nullptr, 0, 0};
    finish_bracket_span(image ? SpanType::Image : SpanType::Link, add_detail(detail), static_cast<uint32_t>(target->end));
    if (!image) deactivate_links();
    return target->end;
  }

  size_t skip_link_space(size_t p) const {
    while (p < s.size() && (is_space_or_tab(s[p]) || s[p] == '\n')) ++p;
    return p;
  }

  // After "(" at `p - 1`: destination, optional title, ")".
  std::optional<LinkTarget> inline_link(size_t p) {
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

  std::optional<LinkTarget> reference_link(const Bracket& opener, size_t pos) {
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
    const ReferenceDefinition* definition = references.lookup(label, emitter);
    if (!definition) return std::nullopt;
    return LinkTarget{definition->destination, definition->title, end};
  }

  // ------------------------------------------------------------------ delimiter resolution

  static size_t bottom_class(const Delimiter& closer) {
    switch (closer.ch) {
      case '*': return (closer.can_open ? 3 : 0) + closer.original_length % 3;
      case '_': return 6 + (closer.can_open ? 3 : 0) + closer.original_length % 3;
      case '~': return 12 + closer.length - 1;
      case '=': return 14;
      case '$': return 15 + closer.length - 1;
      case '(': return 17;
      default: return 18;
    }
  }

  static bool pairs(const Delimiter& opener, const Delimiter& closer) {
    if (opener.ch != closer.ch || !opener.can_open) return false;
    switch (closer.ch) {
      case '*':
      case '_': {
        const bool both = closer.can_open || opener.can_close;
        const uint32_t sum = opener.original_length + closer.original_length;
        return !(both && sum % 3 == 0 && !(opener.original_length % 3 == 0 && closer.original_length % 3 == 0));
      }
      case '~':
      case '$': return opener.length == closer.length;
      default: return true;
    }
  }

  void process_emphasis(int32_t bottom) {
    std::array<int32_t, 19> bottoms;
    bottoms.fill(bottom);
    int32_t closer = bottom == kNoNode ? first_delimiter() : delimiters[static_cast<size_t>(bottom)].next;
    while (closer != kNoNode) {
      Delimiter& c = delimiters[static_cast<size_t>(closer)];
      if (!c.can_close) {
        closer = c.next;
        continue;
      }
      const size_t cls = bottom_class(c);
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

  void remove_between(int32_t opener, int32_t closer) {
    int32_t d = delimiters[static_cast<size_t>(closer)].prev;
    while (d != opener) {
      const int32_t prev = delimiters[static_cast<size_t>(d)].prev;
      remove_delimiter(d);
      d = prev;
    }
  }

  // Makes the span of a matched pair; returns the next closer to look at.
  int32_t resolve_pair(int32_t opener_index, int32_t closer_index) {
    remove_between(opener_index, closer_index);
    Delimiter& o = delimiters[static_cast<size_t>(opener_index)];
    Delimiter& c = delimiters[static_cast<size_t>(closer_index)];
    const int32_t root = InlineTree::root();
    if (o.ch == '$' || o.ch == '(' || o.ch == '[') {
      const bool display = o.ch == '[' || (o.ch == '$' && o.length == 2);
      InlineNode math;
      math.kind = NodeKind::Math;
      math.span = display ? SpanType::DisplayMath : SpanType::InlineMath;
      math.begin = o.mark_begin;
      math.end = c.mark_end;
      math.inner_begin = o.mark_end;
      math.inner_end = c.mark_begin;
      const int32_t node = tree.add(math);
      tree.insert_after(root, c.node, node);
      for (int32_t n = o.node; n != node;) {
        const int32_t next = tree[n].next;
        tree.unlink(root, n);
        n = next;
      }
      const int32_t next = c.next;
      remove_delimiter(closer_index);
      remove_delimiter(opener_index);
      return next;
    }
    uint32_t use = o.ch == '*' || o.ch == '_' ? (o.length >= 2 && c.length >= 2 ? 2 : 1) : o.length;
    InlineNode& open_text = tree[o.node];
    InlineNode& close_text = tree[c.node];
    open_text.end -= use;
    open_text.inner_end -= use;
    close_text.begin += use;
    close_text.inner_begin += use;
    o.length -= use;
    c.length -= use;
    int32_t span = kNoNode;
    const uint32_t begin = open_text.end;
    const uint32_t end = close_text.begin;
    auto make = [&](SpanType type) {
      const int32_t outer = new_span(type, begin, end);
      if (span == kNoNode) {
        const int32_t first = tree[o.node].next;
        if (first == c.node) {
          tree.insert_after(root, o.node, outer);
        } else {
          tree.wrap(root, first, tree[c.node].prev, outer);
        }
      } else {
        tree.wrap(root, span, span, outer);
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
      tree.unlink(root, o.node);
      remove_delimiter(opener_index);
    }
    if (delimiters[static_cast<size_t>(closer_index)].length == 0) {
      const int32_t next = delimiters[static_cast<size_t>(closer_index)].next;
      tree.unlink(root, delimiters[static_cast<size_t>(closer_index)].node);
      remove_delimiter(closer_index);
      return next;
    }
    return closer_index;
  }

  // ------------------------------------------------------------------ after resolution

  bool bare_autolinks_on() const {
    return flag(ParseFlag::BareUrls) || flag(ParseFlag::BareEmails) || flag(ParseFlag::BareWww);
  }

  static bool is_plain_text(const InlineNode& n) {
    return n.kind == NodeKind::Text && n.inner_begin == n.begin && n.inner_end == n.end;
  }

  // Visits every span node whose children may hold plain text, outermost first.
  template <typename Visit>
  void for_each_parent(Visit visit, bool skip_links) {
    std::vector<int32_t> pending{InlineTree::root()};
    while (!pending.empty()) {
      const int32_t parent = pending.back();
      pending.pop_back();
      visit(parent);
      for (int32_t n = tree[parent].first; n != kNoNode; n = tree[n].next) {
        const InlineNode& node = tree[n];
        if (node.kind != NodeKind::Span) continue;
        const bool link = node.span == SpanType::Link || node.span == SpanType::Image ||
                          node.span == SpanType::WikiLink || node.span == SpanType::WikiEmbed;
        if (!(skip_links && link)) pending.push_back(n);
      }
    }
  }

  void find_bare_autolinks() {
    const BareAutolinkKinds kinds{flag(ParseFlag::BareUrls), flag(ParseFlag::BareEmails), flag(ParseFlag::BareWww)};
    for_each_parent(
        [&](int32_t parent) {
          for (int32_t n = tree[parent].first; n != kNoNode; n = tree[n].next) {
            if (!is_plain_text(tree[n])) continue;
            while (tree[n].next != kNoNode && is_plain_text(tree[tree[n].next]) && tree[tree[n].next].begin == tree[n].end) {
              const int32_t merged = tree[n].next;
              tree[n].end = tree[n].inner_end = tree[merged].end;
              tree.unlink(parent, merged);
            }
            n = split_autolinks(parent, n, kinds);
          }
        },
        true);
  }

  // Splits the autolinks out of text node `n`; returns the last node made of it.
  int32_t split_autolinks(int32_t parent, int32_t n, const BareAutolinkKinds& kinds) {
    while (true) {
      const AutolinkMatch m = find_bare_autolink(s, tree[n].begin, tree[n].end, kinds);
      if (m.kind == AutolinkKind::None) return n;
      const std::string_view text = s.substr(m.begin, m.end - m.begin);
      const std::string destination = m.kind == AutolinkKind::Www     ? "http://" + std::string(text)
                                      : m.kind == AutolinkKind::Email ? "mailto:" + std::string(text)
                                                                      : std::string(text);
      const int32_t link = add_autolink(static_cast<uint32_t>(m.begin), static_cast<uint32_t>(m.end), m, destination);
      const uint32_t text_end = tree[n].end;
      tree[n].end = tree[n].inner_end = static_cast<uint32_t>(m.begin);
      tree.insert_after(parent, n, link);
      if (m.end == text_end) return link;
      InlineNode rest;
      rest.begin = rest.inner_begin = static_cast<uint32_t>(m.end);
      rest.end = rest.inner_end = text_end;
      const int32_t rest_node = tree.add(rest);
      tree.insert_after(parent, link, rest_node);
      n = rest_node;
    }
  }

  bool takes_trailing_attributes(const InlineNode& n) const {
    if (n.kind == NodeKind::Code) return true;
    if (n.kind != NodeKind::Span) return false;
    switch (n.span) {
      case SpanType::Emphasis: case SpanType::Strong: case SpanType::Underline: case SpanType::Strikethrough:
      case SpanType::Highlight: case SpanType::Link: case SpanType::Image:
        return true;
      default:
        return false;
    }
  }

  // Whether the siblings after `n` cover the text up to `end` exactly, the last one possibly a text
  // node that goes on beyond it.
  bool siblings_cover(int32_t n, uint32_t end) const {
    uint32_t pos = tree[n].end;
    for (int32_t sib = tree[n].next; sib != kNoNode; sib = tree[sib].next) {
      const InlineNode& node = tree[sib];
      if (node.begin != pos) return false;
      if (node.end >= end) return node.end == end || is_plain_text(node);
      pos = node.end;
    }
    return false;
  }

  void attach_trailing_attributes() {
    for_each_parent(
        [&](int32_t parent) {
          for (int32_t n = tree[parent].first; n != kNoNode; n = tree[n].next) {
            InlineNode& node = tree[n];
            if (!takes_trailing_attributes(node) || node.end >= s.size() || s[node.end] != '{') continue;
            const int32_t close = matching_brace(node.end);
            if (close < 0 || !siblings_cover(n, static_cast<uint32_t>(close + 1))) continue;
            const AttrText attrs{s.data() + node.end + 1, static_cast<uint32_t>(close) - node.end - 1};
            if (node.span == SpanType::Link || node.span == SpanType::Image) {
              auto& link = std::get<LinkDetail>(details[static_cast<size_t>(node.detail)]);
              link.attrs = attrs.data;
              link.attrs_length = attrs.length;
            } else {
              node.detail = add_detail(attrs);
            }
            const auto end = static_cast<uint32_t>(close + 1);
            while (tree[n].next != kNoNode && tree[tree[n].next].begin < end) {
              InlineNode& sib = tree[tree[n].next];
              if (sib.end > end) {
                sib.begin = sib.inner_begin = end;
                break;
              }
              tree.unlink(parent, tree[n].next);
            }
          }
        },
        false);
  }

  // ------------------------------------------------------------------ reporting

  const void* detail_of(const InlineNode& n) const {
    if (n.detail < 0) return nullptr;
    return std::visit([](const auto& d) -> const void* { return &d; }, details[static_cast<size_t>(n.detail)]);
  }

  // Code and math text: each line end reported as one space.
  void spaced_text(TextType kind, uint32_t begin, uint32_t end) {
    const std::string_view text = s.substr(begin, end - begin);
    size_t start = 0;
    for (size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', start)) {
      emitter.verbatim(kind, text.substr(start, nl - start));
      emitter.text(kind, " ");
      start = nl + 1;
    }
    emitter.verbatim(kind, text.substr(start));
  }

  void report() {
    struct Frame {
      int32_t node;
      int32_t child;
    };
    std::vector<Frame> stack{{InlineTree::root(), tree[InlineTree::root()].first}};
    while (!stack.empty() && !emitter.aborted()) {
      const int32_t parent = stack.back().node;
      const int32_t n = stack.back().child;
      if (n == kNoNode) {
        if (parent != InlineTree::root()) emitter.leave_span(tree[parent].span, detail_of(tree[parent]));
        stack.pop_back();
        continue;
      }
      stack.back().child = tree[n].next;
      const InlineNode& node = tree[n];
      const std::string_view inner = s.substr(node.inner_begin, node.inner_end - node.inner_begin);
      switch (node.kind) {
        case NodeKind::Text: emitter.content(TextType::PlainText, inner); break;
        case NodeKind::Entity: emitter.text(TextType::EntityRef, inner); break;
        case NodeKind::RawHtml: emitter.verbatim(TextType::RawHtml, inner); break;
        case NodeKind::SoftBreak: emitter.text(TextType::SoftBreak, "\n"); break;
        case NodeKind::HardBreak: emitter.text(TextType::HardBreak, "\n"); break;
        case NodeKind::Code:
        case NodeKind::Math:
          emitter.enter_span(node.span, detail_of(node));
          spaced_text(node.kind == NodeKind::Code ? TextType::CodeText : TextType::MathText, node.inner_begin,
                      node.inner_end);
          emitter.leave_span(node.span, detail_of(node));
          break;
        case NodeKind::Span:
          emitter.enter_span(node.span, detail_of(node));
          stack.push_back({n, node.first});
          break;
      }
    }
  }

  void run(const JoinedLines& joined) {
    reset(joined);
    scan();
    process_emphasis(kNoNode);
    if (bare_autolinks_on()) find_bare_autolinks();
    if (flag(ParseFlag::Attributes)) attach_trailing_attributes();
    report();
  }
};

InlineParser::InlineParser(Emitter& emitter, ReferenceTable& references)
    : state_(std::make_unique<State>(emitter, references)) {}

InlineParser::~InlineParser() = default;

void InlineParser::report(const JoinedLines& content) { state_->run(content); }

}  // namespace qolm
