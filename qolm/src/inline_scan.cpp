#include "inline_state.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "char_class.h"

namespace qolm {

namespace {

Neighbour classify(uint32_t cp) {
  if (is_unicode_whitespace(cp)) return {0, false};
  if (is_unicode_punctuation(cp)) return {1, false};
  return {2, is_cjk(cp)};
}

// The bytes that may start a mark, for each combination of the flags that add marks: made when
// compiled, so that a parser made for every small text (a footnote, a line range) costs nothing
// for them.
constexpr std::array<uint32_t, 4> kMarkFlags = {ParseFlag::Strikethrough, ParseFlag::Highlight, ParseFlag::Math,
                                                ParseFlag::Components};
constexpr std::array<char, 4> kMarkBytes = {'~', '=', '$', ':'};

constexpr std::array<TriggerTable, 16> kTriggerTables = [] {
  std::array<TriggerTable, 16> tables{};
  for (size_t combination = 0; combination < tables.size(); ++combination) {
    for (const char c : {'\\', '`', '*', '_', '[', ']', '!', '<', '&'}) {
      tables[combination][static_cast<unsigned char>(c)] = true;
    }
    for (size_t k = 0; k < kMarkBytes.size(); ++k) {
      tables[combination][static_cast<unsigned char>(kMarkBytes[k])] = ((combination >> k) & 1) != 0;
    }
  }
  return tables;
}();

#ifndef NDEBUG
// Whether the answers of `matches` over `s` are `pairs` nesting pairs of an `open` byte and a later
// `close` byte, each on one line when `per_line`.
bool holds_nesting_pairs(const PairMatches& matches, std::string_view s, char open, char close, bool per_line,
                         size_t pairs) {
  std::vector<size_t> enclosing;  // the closers of the pairs around the position
  size_t found = 0;
  size_t line_end = 0;
  for (size_t p = 0; p < s.size(); ++p) {
    if (line_end <= p) line_end = std::min(s.find('\n', p), s.size());
    const int32_t closer = matches.closer_of(p);
    if (closer < 0) continue;
    const auto c = static_cast<size_t>(closer);
    if (s[p] != open || c <= p || c >= s.size() || s[c] != close) return false;
    if (per_line && c > line_end) return false;
    while (!enclosing.empty() && enclosing.back() < p) enclosing.pop_back();
    if (!enclosing.empty() && enclosing.back() <= c) return false;
    enclosing.push_back(c);
    ++found;
  }
  return found == pairs;
}
#endif

const TriggerTable& trigger_table(uint32_t flags) {
  size_t combination = 0;
  for (size_t k = 0; k < kMarkFlags.size(); ++k) combination |= (flags & kMarkFlags[k]) != 0 ? size_t{1} << k : 0;
  return kTriggerTables[combination];
}

}  // namespace

InlineParser::State::State(Emitter& e, ReferenceTable& r)
    : emitter(e), references(r), flags(e.flags()), triggers(&trigger_table(flags)) {}

void InlineParser::State::reset(const JoinedLines& joined) {
  content = &joined;
  s = joined.text();
  tree.reset();
  delimiters.clear();
  long_runs.clear();
  delimiter_top = kNoNode;
  brackets.clear();
  link_barrier = 0;
  details.clear();
  attributes.clear();
  if (html) *html = HtmlFinders{};
  backtick_runs.reset();
  braces_matched = false;
  brackets_matched = false;
  bracketed_components = 0;
}

int32_t InlineParser::State::add_leaf(NodeKind kind, uint32_t begin, uint32_t end) {
  return add_leaf(kind, begin, end, begin, end);
}

int32_t InlineParser::State::add_leaf(NodeKind kind, uint32_t begin, uint32_t end, uint32_t inner_begin, uint32_t inner_end) {
  InlineNode node;
  node.kind = kind;
  node.begin = begin;
  node.end = end;
  // Marks around a node's inner text are a few bytes: a code span's 32 backticks and a space at most.
  assert(begin <= inner_begin && inner_begin <= inner_end && inner_end <= end);
  assert(inner_begin - begin <= UINT8_MAX && end - inner_end <= UINT8_MAX);
  node.lead = static_cast<uint8_t>(inner_begin - begin);
  node.tail = static_cast<uint8_t>(end - inner_end);
  const int32_t index = tree.add(node);
  tree.append_child(InlineTree::root(), index);
  return index;
}

int32_t InlineParser::State::new_span(SpanType type, uint32_t begin, uint32_t end, DetailSource source, uint32_t detail) {
  InlineNode node;
  node.kind = NodeKind::Span;
  node.begin = begin;
  node.end = end;
  const int32_t index = tree.add(node);
  SpanPart& part = tree.part(index);
  part.set_type(type);
  part.set_detail(source, detail);
  return index;
}

// For every `open` byte of the block, the position of its matching `close` (pairs nest), -1 when
// unmatched; with `per_line`, pairs do not cross line ends. The matched openers are found from the
// end, where a closer left over is there for the next opener before it: pairs nest, so these are
// the pairs a stack of openers finds from the start, and no opener that closes nothing is held.
void PairMatches::build(std::string_view s, char open, char close, bool per_line) {
  // Calls `matched` with the position of each matched opener, the last first.
  auto for_each_matched_opener_from_end = [&](auto matched) {
    size_t closers_after = 0;
    for (size_t p = s.size(); p-- > 0;) {
      if (s[p] == close) {
        ++closers_after;
      } else if (s[p] == open) {
        if (closers_after > 0) {
          --closers_after;
          matched(p);
        }
      } else if (per_line && s[p] == '\n') {
        closers_after = 0;
      }
    }
  };
  // The lists are made at their size (a block of many pairs holds them while its nodes are made),
  // and the room of a block before is given back.
  lists_.reset();
  words_ = 0;
  size_t pairs = 0;
  for_each_matched_opener_from_end([&](size_t) { ++pairs; });
  pair_count_ = pairs;
  if (pairs == 0) return;
  const size_t words = (s.size() + 63) / 64;
  const bool as_bits = words * kSlotsPerWord < pairs;
  lists_ = std::make_unique<uint32_t[]>(pairs + (as_bits ? words * kSlotsPerWord : pairs));
  uint32_t* const closers = lists_.get();
  uint32_t* const openers = closers + pairs;
  if (as_bits) {
    words_ = words;
    for_each_matched_opener_from_end([&](size_t p) { openers[bit_slot(p)] |= uint32_t{1} << (p % 32); });
    uint32_t before = 0;
    for (uint32_t* word = openers; word != openers + words * kSlotsPerWord; word += kSlotsPerWord) {
      word[2] = before;
      before += static_cast<uint32_t>(std::popcount(word[0]) + std::popcount(word[1]));
    }
  } else {
    size_t next = pairs;
    for_each_matched_opener_from_end([&](size_t p) { openers[--next] = static_cast<uint32_t>(p); });
  }
  // From the start, a closer's partner is the matched opener opened last (an opener that closes
  // nothing is never open above one that does). The slot of an open opener holds the index of the
  // one open before it.
  uint32_t open_top = kNoOpener;
  uint32_t index = 0;
  for (size_t p = 0; p < s.size(); ++p) {
    if (s[p] == open) {
      const bool matched =
          as_bits ? (openers[bit_slot(p)] >> (p % 32) & 1) != 0 : index < pairs && openers[index] == p;
      if (matched) {
        closers[index] = open_top;
        open_top = index++;
      }
    } else if (s[p] == close && open_top != kNoOpener) {
      const uint32_t opener = open_top;
      open_top = closers[opener];
      closers[opener] = static_cast<uint32_t>(p);
    }
  }
  // Every matched opener met its closer: no slot still links to an opener open before it.
  assert(open_top == kNoOpener && index == pairs);
  assert(holds_nesting_pairs(*this, s, open, close, per_line, pairs));
}

int32_t PairMatches::closer_of(size_t pos) const {
  const uint32_t* const closers = lists_.get();
  const uint32_t* const openers = closers + pair_count_;
  if (words_ > 0) {
    if (pos / 64 >= words_) return -1;
    const uint32_t* const word = openers + pos / 64 * kSlotsPerWord;
    const uint64_t bits = word[0] | uint64_t{word[1]} << 32;
    const uint64_t bit = uint64_t{1} << (pos % 64);
    if ((bits & bit) == 0) return -1;
    return static_cast<int32_t>(closers[word[2] + static_cast<uint32_t>(std::popcount(bits & (bit - 1)))]);
  }
  const uint32_t* const found = std::lower_bound(openers, openers + pair_count_, pos,
                                                 [](uint32_t opener, size_t at) { return opener < at; });
  return found != openers + pair_count_ && *found == pos ? static_cast<int32_t>(closers[found - openers]) : -1;
}

int32_t InlineParser::State::matching_brace(size_t pos) {
  if (!braces_matched) {
    braces_matched = true;
    brace_match.build(s, '{', '}', false);
  }
  return brace_match.closer_of(pos);
}

int32_t InlineParser::State::matching_bracket_on_line(size_t pos) {
  if (!brackets_matched) {
    brackets_matched = true;
    bracket_match.build(s, '[', ']', true);
  }
  return bracket_match.closer_of(pos);
}

int32_t InlineParser::State::matching_brace_on_line(size_t pos) {
  const int32_t close = matching_brace(pos);
  if (close < 0) return -1;
  return static_cast<size_t>(close) < content->line_end(pos) ? close : -1;
}

void InlineParser::State::scan() {
  text_start = 0;
  size_t pos = 0;
  const TriggerTable& is_trigger = *triggers;
  while (pos < s.size()) {
    if (!is_trigger[static_cast<unsigned char>(s[pos])]) {
      ++pos;
      continue;
    }
    const std::optional<size_t> next = handle(pos);
    if (!next) {
      ++pos;
      continue;
    }
    text_start = pos = *next;
  }
  flush_text(text_start, s.size());
}

void InlineParser::State::flush_text(size_t begin, size_t end) {
  if (end > begin) add_leaf(NodeKind::Text, static_cast<uint32_t>(begin), static_cast<uint32_t>(end));
}

// Handles the trigger at `pos`; returns where scanning resumes, or nothing when the byte is text.
// Text before `pos` is flushed first whenever something is made.
std::optional<size_t> InlineParser::State::handle(size_t pos) {
  const char c = s[pos];
  auto flush = [&] { flush_text_before(pos); };
  switch (c) {
    case '\\': return backslash(pos, flush);
    case '`': flush(); return code_span(pos);
    case '*': case '_': return emphasis_run(pos);
    case '~': return limited_run(pos, '~', 1, 2);
    case '=': return limited_run(pos, '=', 2, 2);
    case '$': return limited_run(pos, '$', 1, 2);
    case '[':
      // The "[" of "![" or ":name[" opened its bracket already.
      if (brackets.empty() || brackets.back().pos != pos) open_bracket(pos, BracketKind::Link);
      return std::nullopt;
    case '!':
      if (pos + 1 < s.size() && s[pos + 1] == '[') open_bracket(pos + 1, BracketKind::Image);
      return std::nullopt;
    case ']': return close_bracket(pos);
    case '<': return angle(pos, flush);
    case '&': {
      const size_t length = match_entity(s, pos);
      if (length == 0) return std::nullopt;
      flush();
      add_leaf(NodeKind::Entity, static_cast<uint32_t>(pos), static_cast<uint32_t>(pos + length));
      return pos + length;
    }
    case ':': return component(pos, flush);
    default: return std::nullopt;
  }
}

template <typename Flush>
std::optional<size_t> InlineParser::State::backslash(size_t pos, Flush flush) {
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
    push_delimiter(opens ? next : (next == ')' ? '(' : '['), opens, !opens, node, 1);
  }
  return pos + 2;
}

size_t InlineParser::State::code_span(size_t pos) {
  size_t run_end = pos;
  while (run_end < s.size() && s[run_end] == '`') ++run_end;
  const auto length = static_cast<uint32_t>(run_end - pos);
  const size_t close =
      length <= kMaxCodeSpanRun ? backtick_runs.first_at_or_after(s, length, run_end) : std::string_view::npos;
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
  tree.part(node).set_type(SpanType::CodeSpan);
  return close + length;
}

Neighbour InlineParser::State::before(size_t pos) const {
  if (pos == 0 || s[pos - 1] == '\n') return {0, false};
  return classify(decode_utf8_before(s, pos).code_point);
}

Neighbour InlineParser::State::after(size_t pos) const {
  if (pos >= s.size() || s[pos] == '\n') return {0, false};
  return classify(decode_utf8(s, pos).code_point);
}

// A delimiter run shares its node with the text before it: runs cost no node of their own.
size_t InlineParser::State::emphasis_run(size_t pos) {
  const char c = s[pos];
  size_t end = pos;
  while (end < s.size() && s[end] == c) ++end;
  const int32_t node = add_leaf(NodeKind::Text, static_cast<uint32_t>(text_start), static_cast<uint32_t>(end));
  const Neighbour b = before(pos);
  const Neighbour a = after(end);
  if ((c == '_' && b.cls == 2 && a.cls == 2) || (b.cls == 0 && a.cls == 0)) return end;
  bool can_close = b.cls >= a.cls && b.cls > 0;
  bool can_open = a.cls > 0 && a.cls >= b.cls;
  if (b.cls == 2 && a.cls == 1 && b.cjk) can_open = true;
  if (b.cls == 1 && a.cls == 2 && a.cjk) can_close = true;
  if (can_open || can_close) {
    const auto length = static_cast<uint32_t>(end - pos);
    push_delimiter(c, can_open, can_close, node, static_cast<uint32_t>(length));
  }
  return end;
}

// "~", "==" and "$": runs of `min`..`max` characters; longer or shorter runs are text.
size_t InlineParser::State::limited_run(size_t pos, char c, size_t min, size_t max) {
  size_t end = pos;
  while (end < s.size() && s[end] == c) ++end;
  const size_t length = end - pos;
  const int32_t node = add_leaf(NodeKind::Text, static_cast<uint32_t>(text_start), static_cast<uint32_t>(end));
  if (length < min || length > max) return end;
  const Neighbour b = before(pos);
  const Neighbour a = after(end);
  const bool word_before = b.cls == 2 && !b.cjk;
  const bool word_after = a.cls == 2 && !a.cjk;
  bool can_open = !word_before;
  bool can_close = !word_after;
  if (length == 2 && c != '$' && word_before && word_after) can_open = can_close = true;
  if (can_open || can_close) {
    push_delimiter(c, can_open, can_close, node, static_cast<uint32_t>(length));
  }
  return end;
}

inline void InlineParser::State::push_delimiter(char ch, bool can_open, bool can_close, int32_t node, uint32_t length) {
  // Only emphasis runs are long: the other marks are a byte or two, which pairing compares as they are.
  assert(can_open || can_close);
  assert(ch == '*' || ch == '_' ||
         ((ch == '~' || ch == '=' || ch == '$') && length >= 1 && length <= 2) ||
         ((ch == '(' || ch == '[') && length == 1));
  const auto index = static_cast<int32_t>(delimiters.size());
  const uint32_t stored = length < Delimiter::kLongRun ? length : keep_long_run(index, length);
  delimiters.push_back({static_cast<uint8_t>(ch), can_open, can_close, length % 3, stored, node, delimiter_top, kNoNode});
  if (delimiter_top != kNoNode) delimiters[static_cast<size_t>(delimiter_top)].next = index;
  delimiter_top = index;
  assert(mark_begin(index) >= tree[node].begin);
}

uint32_t InlineParser::State::keep_long_run(int32_t index, uint32_t length) {
  // Kept in the order of their delimiters, which long_run() searches by.
  assert(long_runs.empty() || long_runs.back().delimiter < index);
  long_runs.push_back({index, length});
  return Delimiter::kLongRun;
}

LongRun& InlineParser::State::long_run(int32_t index) {
  const auto found = std::ranges::lower_bound(long_runs, index, {}, &LongRun::delimiter);
  assert(found != long_runs.end() && found->delimiter == index);
  return *found;
}

// Runs only get shorter: a long one's record takes its length once it is short enough.
void InlineParser::State::shorten_long_run(int32_t index, uint32_t by) {
  LongRun& run = long_run(index);
  run.length -= by;
  delimiters[static_cast<size_t>(index)].length = std::min(run.length, Delimiter::kLongRun);
}

void InlineParser::State::remove_delimiter(int32_t index) {
  Delimiter& d = delimiters[static_cast<size_t>(index)];
  if (d.prev != kNoNode) delimiters[static_cast<size_t>(d.prev)].next = d.next;
  if (d.next != kNoNode) {
    delimiters[static_cast<size_t>(d.next)].prev = d.prev;
  } else {
    delimiter_top = d.prev;
  }
}

void InlineParser::State::open_bracket(size_t pos, BracketKind kind) {
  brackets.push_back({kind, 0, tree.last_child(InlineTree::root()), delimiter_top, static_cast<uint32_t>(pos)});
}

// The text before a bracket's own was flushed into nodes after its anchor; the first one reaching
// past the bracket's beginning holds its text (and perhaps text on either side).
InlineParser::State::PlacedNode InlineParser::State::holder_of_bracket_text(const Bracket& bracket) const {
  const uint32_t begin = bracket_begin(bracket);
  PlacedNode found{bracket.anchor, bracket.anchor == kNoNode ? tree.first_child(InlineTree::root())
                                                             : tree[bracket.anchor].next};
  while (tree[found.node].end <= begin) found = {found.node, tree[found.node].next};
  return found;
}

InlineParser::State::PlacedNode InlineParser::State::bracket_node(const Bracket& bracket) {
  auto [before, n] = holder_of_bracket_text(bracket);
  const uint32_t begin = bracket_begin(bracket);
  if (tree[n].begin < begin) before = split_front(before, n, begin);
  if (tree[n].end > bracket.pos + 1) return {before, split_front(before, n, bracket.pos + 1)};
  return {before, n};
}

// Only text on both sides of the bracket's text makes a node: otherwise the node holding it shrinks.
int32_t InlineParser::State::cut_bracket_text(const Bracket& bracket) {
  auto [before, n] = holder_of_bracket_text(bracket);
  const uint32_t begin = bracket_begin(bracket);
  const uint32_t end = bracket.pos + 1;
  if (tree[n].begin < begin) {
    if (tree[n].end == end) {
      tree[n].end = begin;
      return n;
    }
    before = split_front(before, n, begin);
  }
  if (tree[n].end == end) {
    tree.unlink(InlineTree::root(), before, n);
  } else {
    tree[n].begin = end;
  }
  return before;
}

// The front part goes to the new node, so that `n` keeps the delimiter run that may end it.
int32_t InlineParser::State::split_front(int32_t before, int32_t n, uint32_t at) {
  InlineNode front;
  front.begin = tree[n].begin;
  front.end = at;
  tree[n].begin = at;
  const int32_t front_node = tree.add(front);
  tree.insert_after(InlineTree::root(), before, front_node);
  return front_node;
}

int32_t InlineParser::State::split_delimiter_node(int32_t index) {
  const uint32_t mark = mark_begin(index);
  Delimiter& d = delimiters[static_cast<size_t>(index)];
  const int32_t front = d.node;
  if (tree[front].begin == mark) return kNoNode;
  InlineNode run;
  run.begin = mark;
  run.end = tree[front].end;
  tree[front].end = mark;
  d.node = tree.add(run);
  tree.insert_after(InlineTree::root(), front, d.node);
  return front;
}

int32_t InlineParser::State::node_before(int32_t from, int32_t node) const {
  while (tree[from].next != node) from = tree[from].next;
  return from;
}

template <typename Flush>
std::optional<size_t> InlineParser::State::angle(size_t pos, Flush flush) {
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
  if (!html) html = std::make_unique<HtmlFinders>();
  const size_t end = scan_inline_html(s, pos, *html);
  if (end == 0) return std::nullopt;
  flush();
  add_leaf(NodeKind::RawHtml, static_cast<uint32_t>(pos), static_cast<uint32_t>(end));
  return end;
}

// A Link span with auto_link set around the plain text of `link`.
int32_t InlineParser::State::add_autolink(uint32_t begin, uint32_t end, const AutolinkMatch& link, const std::string& destination) {
  const TextAttribute dest = attributes.build(destination, true);
  const int32_t span = new_span_with(SpanType::Link, begin, end, LinkDetail{dest, AttributeStore::empty(), nullptr, 0, 1});
  InlineNode text;
  text.begin = static_cast<uint32_t>(link.begin);
  text.end = static_cast<uint32_t>(link.end);
  const int32_t text_node = tree.add(text);
  tree.append_child(span, text_node);
  return span;
}

template <typename Flush>
std::optional<size_t> InlineParser::State::component(size_t pos, Flush flush) {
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
      if (!component_brackets) component_brackets = std::make_unique<ComponentBrackets>();
      (*component_brackets)[bracketed_components] = {static_cast<uint32_t>(pos), static_cast<uint32_t>(close)};
      open_bracket(name_end, BracketKind::Component);
      brackets.back().component = static_cast<uint8_t>(bracketed_components++);
      assert(component_bracket(brackets.back()).close == static_cast<uint32_t>(close));
      return std::nullopt;
    }
  }
  const int32_t attrs_close = name_end < s.size() && s[name_end] == '{' ? matching_brace_on_line(name_end) : -1;
  if (attrs_close < 0 && !dashed) return std::nullopt;
  flush();
  const size_t end = attrs_close >= 0 ? static_cast<size_t>(attrs_close) + 1 : name_end;
  const int32_t span = new_span(SpanType::InlineComponent, static_cast<uint32_t>(pos), static_cast<uint32_t>(end),
                                DetailSource::Component);
  tree.append_child(InlineTree::root(), span);
  return end;
}

}  // namespace qolm
