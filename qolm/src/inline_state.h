// The inline pass's state for one block and the steps that work on it: scanning the text for
// marks, resolving brackets into links, pairing delimiter runs, the passes after resolution
// (bare autolinks, trailing attributes) and reporting. Private to the inline parser.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "autolinks.h"
#include "backtick_runs.h"
#include "chunked_vector.h"
#include "emitter.h"
#include "html_syntax.h"
#include "inline_nodes.h"
#include "inline_parser.h"
#include "line_join.h"
#include "references.h"
#include "text_attribute.h"

namespace qolm {

inline constexpr uint32_t kMaxBracketedComponents = 16;
inline constexpr uint32_t kMaxWikiTarget = 100;

using TriggerTable = std::array<bool, 256>;



// A delimiter run waiting for its partner: "*", "_", "~", "=", "$", or "(" / "[" for backslash math.
// A text may hold one per few bytes, so its mark is not stored: the run (what pairing has left of
// it) is the last `length` bytes of its node, whose end stays put until the run pairs. The record
// takes as many bytes as a tree slot, so that the chunks of either array that a pass frees serve
// the other's next ones as they are.
struct Delimiter {
  // `length` of a run this long or longer: its length is kept in InlineParser::State::long_runs.
  static constexpr uint32_t kLongRun = (1u << 20) - 1;

  uint32_t ch : 8;
  uint32_t can_open : 1;
  uint32_t can_close : 1;
  uint32_t original_mod3 : 2;  // the run's length before any pairing, modulo 3 (the rule of three)
  // kLongRun stands for a longer run, whose exact length run_length() gives; read as it is only by
  // tests that kLongRun answers as the exact length would (none left, two or more, a short run's).
  uint32_t length : 20;
  int32_t node;
  int32_t prev;
  int32_t next;
};
static_assert(sizeof(Delimiter) == sizeof(TreeSlot), "freed chunks of one array make the next of the other");

// The length of a run of at least Delimiter::kLongRun bytes.
struct LongRun {
  int32_t delimiter;
  uint32_t length;
};

enum class BracketKind : uint8_t { Link, Image, Component };

// An opening bracket waiting for its "]". Its text ("[", "![" or ":name[") stays in the text it was
// scanned with, and is cut out of its node only when the bracket makes a span: the brackets that
// never do (most of a text full of them) cost no node, and only this small record while open.
struct Bracket {
  BracketKind kind;
  uint8_t component;   // components: their index in InlineParser::State::component_brackets
  int32_t anchor;      // the last node before the bracket's text, or kNoNode
  int32_t delimiters;  // top of the delimiter stack when pushed
  uint32_t pos;        // of the "["
};

// What only the few bracketed components of a block need: where their text begins (the ":", the
// name lies between it and the "[") and their matching "]".
struct ComponentBracket {
  uint32_t begin;
  uint32_t close;
};
using ComponentBrackets = std::array<ComponentBracket, kMaxBracketedComponents>;
static_assert(kMaxBracketedComponents <= 256, "a bracket keeps its component's index in a byte");

// The matching `close` byte of each `open` byte of a block (pairs nest), found in passes over the
// block that hold nothing but the answer; with `per_line`, pairs do not cross line ends. Only
// matched pairs are kept: a block full of openers that close nothing holds nothing.
class PairMatches {
 public:
  void build(std::string_view s, char open, char close, bool per_line);
  // The position of the closer matching the opener at `pos`, or -1.
  int32_t closer_of(size_t pos) const;

 private:
  // In the slot of an open opener while the closers are found: no opener is open before it.
  static constexpr uint32_t kNoOpener = UINT32_MAX;
  // Of each 64 bytes of a block, the bits of its matched openers (two halves) and the count of
  // those before it.
  static constexpr size_t kSlotsPerWord = 3;
  // The slot holding the bit of position `p`, at bit p % 32.
  static size_t bit_slot(size_t p) { return p / 64 * kSlotsPerWord + p % 64 / 32; }
  // The closers in the order of their openers, then the openers: their positions ascending, or,
  // where it takes less room (pairs are dense), the bits and counts of every 64 bytes.
  std::unique_ptr<uint32_t[]> lists_;
  size_t pair_count_ = 0;
  size_t words_ = 0;  // 0 where the openers are positions
};

// The detail records kept from resolution (autolinks, wiki links and embeds, attribute spans), one
// list per kind of record: a span's kind says which list its index points into, and each record
// takes only its own size. Most texts keep none: the lists are made with the first record.
class SpanDetails {
 public:
  template <typename Detail>
  uint32_t add(const Detail& detail) {
    if (!lists_) lists_ = std::make_unique<Lists>();
    ChunkedVector<Detail>& list = std::get<ChunkedVector<Detail>>(*lists_);
    list.push_back(detail);
    return static_cast<uint32_t>(list.size() - 1);
  }
  template <typename Detail>
  const Detail& get(uint32_t index) const {
    assert(lists_ && index < std::get<ChunkedVector<Detail>>(*lists_).size());
    return std::get<ChunkedVector<Detail>>(*lists_)[index];
  }
  // Whether a span of `type` keeps a stored record in the list of `Detail`.
  template <typename Detail>
  static constexpr bool holds(SpanType type) {
    if constexpr (std::is_same_v<Detail, LinkDetail>) return type == SpanType::Link || type == SpanType::Image;
    if constexpr (std::is_same_v<Detail, WikiLinkDetail>) return type == SpanType::WikiLink;
    if constexpr (std::is_same_v<Detail, WikiEmbedDetail>) return type == SpanType::WikiEmbed;
    if constexpr (std::is_same_v<Detail, AttrText>) return type == SpanType::AttrSpan;
    return false;
  }
  void clear() {
    if (lists_) std::apply([](auto&... list) { (list.clear(), ...); }, *lists_);
  }

 private:
  using Lists = std::tuple<ChunkedVector<AttrText>, ChunkedVector<LinkDetail>, ChunkedVector<WikiLinkDetail>,
                           ChunkedVector<WikiEmbedDetail>>;
  std::unique_ptr<Lists> lists_;
};

// Character class next to a delimiter run: 0 whitespace or line edge, 1 punctuation, 2 other.
struct Neighbour {
  int cls;
  bool cjk;
};

struct InlineParser::State {
  State(Emitter& e, ReferenceTable& r);

  Emitter& emitter;
  ReferenceTable& references;
  uint32_t flags;
  // The bytes that may start a mark under `flags`.
  const TriggerTable* triggers;

  // Per block.
  std::string_view s;
  size_t text_start = 0;  // where the text not yet in a node begins
  const JoinedLines* content = nullptr;
  InlineTree tree;
  ChunkedVector<Delimiter> delimiters;
  std::vector<LongRun> long_runs;  // by delimiter index
  int32_t delimiter_top = kNoNode;
  ChunkedVector<Bracket> brackets;
  size_t link_barrier = 0;  // "[" openers below this index can no longer make links
  SpanDetails details;
  AttributeStore attributes;
  std::unique_ptr<HtmlFinders> html;  // made with a block's first raw HTML
  BacktickRuns backtick_runs;
  PairMatches brace_match;
  bool braces_matched = false;
  PairMatches bracket_match;
  bool brackets_matched = false;
  uint32_t bracketed_components = 0;
  // Made with a text's first bracketed component.
  std::unique_ptr<ComponentBrackets> component_brackets;
  // Work lists of the passes over the tree, kept from block to block.
  // Where a walk over the span nesting goes on when it leaves each level it is in.
  std::vector<int32_t> parent_walk;
  struct ReportFrame {
    int32_t node;
    int32_t child;  // the next child to report
  };
  std::vector<ReportFrame> report_stack;
  // The detail records of the open spans that build theirs while reporting, innermost last (each
  // stays in place until its span is left), and the storage of their attributes, made free
  // whenever none is open.
  ChunkedVector<std::variant<LinkDetail, InlineComponentDetail, AttrText>, Addresses::Kept> built_details;
  AttributeStore built_attributes;
  // The children of one parent that wait for the child reaching the end of their attribute text
  // while trailing attributes are attached, innermost last.
  std::vector<int32_t> waiting_candidates;

  bool flag(uint32_t f) const { return (flags & f) != 0; }

  // Scanning (inline_scan.cpp)
  void reset(const JoinedLines& joined);
  int32_t add_leaf(NodeKind kind, uint32_t begin, uint32_t end);
  int32_t add_leaf(NodeKind kind, uint32_t begin, uint32_t end, uint32_t inner_begin, uint32_t inner_end);
  int32_t new_span(SpanType type, uint32_t begin, uint32_t end, DetailSource source = DetailSource::None,
                   uint32_t detail = 0);
  // A span whose detail record is stored now.
  template <typename Detail>
  int32_t new_span_with(SpanType type, uint32_t begin, uint32_t end, const Detail& detail) {
    assert(SpanDetails::holds<Detail>(type));
    return new_span(type, begin, end, DetailSource::Stored, details.add(detail));
  }

  int32_t matching_brace(size_t pos);
  int32_t matching_bracket_on_line(size_t pos);
  int32_t matching_brace_on_line(size_t pos);
  void scan();
  void flush_text(size_t begin, size_t end);
  // Puts the text before `pos` into a node.
  void flush_text_before(size_t pos) {
    flush_text(text_start, pos);
    text_start = pos;
  }

  // Handles the trigger at `pos`; returns where scanning resumes, or nothing when the byte is text.
  // Text before `pos` is flushed first whenever something is made.
  std::optional<size_t> handle(size_t pos);
  template <typename Flush>
  std::optional<size_t> backslash(size_t pos, Flush flush);
  size_t code_span(size_t pos);
  Neighbour before(size_t pos) const;
  Neighbour after(size_t pos) const;
  size_t emphasis_run(size_t pos);

  // "~", "==" and "$": runs of `min`..`max` characters; longer or shorter runs are text.
  size_t limited_run(size_t pos, char c, size_t min, size_t max);
  // Inlined: a text pushes one per few bytes.
  [[gnu::always_inline]] void push_delimiter(char ch, bool can_open, bool can_close, int32_t node, uint32_t length);
  uint32_t run_length(int32_t index) {
    const uint32_t length = delimiters[static_cast<size_t>(index)].length;
    return length != Delimiter::kLongRun ? length : long_run(index).length;
  }
  void shorten_run(int32_t index, uint32_t by) {
    Delimiter& d = delimiters[static_cast<size_t>(index)];
    if (d.length != Delimiter::kLongRun) [[likely]] {
      d.length -= by;
    } else {
      shorten_long_run(index, by);
    }
  }
  LongRun& long_run(int32_t index);
  // Keeps the length of a run of at least Delimiter::kLongRun bytes aside; returns what its record
  // holds instead.
  [[gnu::noinline]] uint32_t keep_long_run(int32_t index, uint32_t length);
  void shorten_long_run(int32_t index, uint32_t by);
  // Where what is left of the run begins: a backslash math mark is two bytes long for a length of 1.
  uint32_t mark_begin(int32_t index) {
    const Delimiter& d = delimiters[static_cast<size_t>(index)];
    const uint32_t mark_length = run_length(index) + (d.ch == '(' || d.ch == '[' ? 1 : 0);
    // The run is what its node ends with.
    assert(tree[d.node].kind == NodeKind::Text && mark_length <= tree[d.node].end - tree[d.node].begin);
    return tree[d.node].end - mark_length;
  }
  void remove_delimiter(int32_t index);
  // Pushes the bracket whose "[" is at `pos`; its text stays in the text being scanned.
  void open_bracket(size_t pos, BracketKind kind);
  // Where the bracket's text begins: its "[", "!" or ":".
  uint32_t bracket_begin(const Bracket& bracket) const {
    switch (bracket.kind) {
      case BracketKind::Link: return bracket.pos;
      case BracketKind::Image: return bracket.pos - 1;
      case BracketKind::Component: return component_bracket(bracket).begin;
    }
    return bracket.pos;
  }
  // What a component's bracket keeps beside it.
  const ComponentBracket& component_bracket(const Bracket& bracket) const {
    assert(bracket.kind == BracketKind::Component && bracket.component < bracketed_components);
    return (*component_brackets)[bracket.component];
  }
  // A root child and the one before it (kNoNode when it is the first).
  struct PlacedNode {
    int32_t before;
    int32_t node;
  };
  // The node holding a bracket's text, and the one before it.
  PlacedNode holder_of_bracket_text(const Bracket& bracket) const;
  // The node of a bracket's text, split out of the text node it was scanned into.
  PlacedNode bracket_node(const Bracket& bracket);
  // Cuts the bracket's text out of the nodes; returns the last node before where it was, or kNoNode.
  int32_t cut_bracket_text(const Bracket& bracket);
  // Splits the text before `at` (within plain text node `n`, a root child after `before`) off into a
  // new node placed before `n`, and returns that node.
  int32_t split_front(int32_t before, int32_t n, uint32_t at);
  // Gives a delimiter's run a node of its own when its node holds text before it: the text stays
  // in the old node, which is returned; kNoNode when the run had its node alone already.
  int32_t split_delimiter_node(int32_t index);
  // The sibling right before `node`, walking from `from`, a sibling before it. Each walk goes over
  // nodes that are then moved under a new span, so all of them together cost linear time.
  int32_t node_before(int32_t from, int32_t node) const;
  template <typename Flush>
  std::optional<size_t> angle(size_t pos, Flush flush);

  // A Link span with auto_link set around the plain text of `link`.
  int32_t add_autolink(uint32_t begin, uint32_t end, const AutolinkMatch& link, const std::string& destination);
  template <typename Flush>
  std::optional<size_t> component(size_t pos, Flush flush);

  // Brackets and links (inline_links.cpp)
  std::optional<size_t> close_bracket(size_t pos);

  // Wraps everything after the top bracket's text up to the "]" at `close` into a span ending at
  // `end`; the bracket's text and the bracket go away.
  int32_t finish_bracket_span(SpanType type, DetailSource source, uint32_t detail, size_t close, uint32_t end);
  size_t close_component(size_t pos);
  void deactivate_links();
  void pop_bracket();
  std::optional<size_t> wiki_link(size_t pos);

  // Removes the delimiters above `bottom` whose marks start before `limit`.
  void drop_delimiters_before(int32_t bottom, uint32_t limit);
  int32_t first_delimiter() const;
  struct LinkTarget {
    std::string_view destination;
    std::string_view title;
    size_t end;
  };
  struct ReferenceUse {
    uint32_t definition;  // its index in the reference table
    size_t end;
  };
  std::optional<size_t> link(size_t pos);
  size_t skip_link_space(size_t p) const;

  // After "(" at `p - 1`: destination, optional title, ")".
  std::optional<LinkTarget> inline_link(size_t p) const;
  std::optional<ReferenceUse> reference_link(const Bracket& opener, size_t pos);

  // Delimiter runs (inline_delimiters.cpp)
  static size_t bottom_class(const Delimiter& closer);
  // Inlined: asked of every opener a closer passes over.
  [[gnu::always_inline]] static bool pairs(const Delimiter& opener, const Delimiter& closer);
  void process_emphasis(int32_t bottom);
  void remove_between(int32_t opener, int32_t closer);
  // In the last pairing: the first delimiter still in the stack from `first_live` on, the records
  // before it freed.
  int32_t release_paired_delimiters(int32_t first_live);

  // Makes the span of a matched pair; returns the next closer to look at.
  int32_t resolve_pair(int32_t opener_index, int32_t closer_index);

  // After resolution (inline_passes.cpp)
  bool bare_autolinks_on() const;
  static bool is_plain_text(const InlineNode& n);

  // Visits every span node whose children may hold plain text, outermost first.
  template <typename Visit>
  void for_each_parent(Visit visit, bool skip_links);
  void find_bare_autolinks();

  // Splits the autolinks out of text node `n`; returns the last node made of it.
  int32_t split_autolinks(int32_t parent, int32_t n, const BareAutolinkKinds& kinds);
  bool takes_trailing_attributes(int32_t n) const;
  bool brace_follows(int32_t n) const { return tree[n].end < s.size() && s[tree[n].end] == '{'; }
  // Whether attribute text in braces may follow `n`: it takes them and a "{" comes right after it.
  bool may_take_trailing_attributes(int32_t n) const { return brace_follows(n) && takes_trailing_attributes(n); }

  void attach_trailing_attributes();
  void attach_trailing_attributes_in(int32_t parent);

  // Reporting (inline_parser.cpp)
  // The detail record of span node `n`, built now on top of built_details when it is not stored.
  const void* build_detail(int32_t n);
  // The record build_detail gave for `n`, as long as `n` is open.
  const void* detail_of(int32_t n) const;
  // Once `n` is left.
  void drop_detail(int32_t n);
  LinkDetail link_detail(const SpanPart& part);
  InlineComponentDetail component_detail(const InlineNode& node);
  AttrText trailing_attribute_text(const InlineNode& node);

  // Code and math text: each line end reported as one space.
  void spaced_text(TextType kind, uint32_t begin, uint32_t end);
  // Plain text, whose line ends are soft or hard breaks.
  void broken_text(uint32_t begin, uint32_t end);
  void report();
  void run(const JoinedLines& joined);
};

}  // namespace qolm
