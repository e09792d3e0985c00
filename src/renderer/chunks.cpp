#include "renderer/chunks.h"

#include <string.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "renderer/html_text.h"
#include "strings/ascii.h"
#include "strings/find_text.h"
#include "strings/splice.h"

namespace quelto {
namespace {

constexpr std::size_t kNominalPiece = 64 * 1024;
constexpr std::size_t kMinimumPiece = 32 * 1024;
constexpr std::size_t kNone = std::string_view::npos;

constexpr std::array<bool, 256> byte_set(std::string_view members) {
  std::array<bool, 256> set{};
  for (const char c : members) set[static_cast<unsigned char>(c)] = true;
  return set;
}
constexpr std::array<bool, 256> kTagNameBytes =
    byte_set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-");

bool is_letter(char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }

// Offset of the first of `kBytes` at or after `at`; kNone when there is none. Sixteen bytes are
// compared at once: attribute runs are long enough for that to pay.
template <char... kBytes>
std::size_t find_any(std::string_view text, std::size_t at) {
  using Bytes16 = unsigned char __attribute__((vector_size(16)));
  constexpr auto first_lane = [](std::uint64_t half) {
    return (std::endian::native == std::endian::little ? std::countr_zero(half) : std::countl_zero(half)) / 8;
  };
  for (; at + sizeof(Bytes16) <= text.size(); at += sizeof(Bytes16)) {
    Bytes16 block;
    memcpy(&block, text.data() + at, sizeof block);
    const auto found = ((block == static_cast<unsigned char>(kBytes)) | ...);
    std::uint64_t halves[2];
    memcpy(halves, &found, sizeof halves);
    if (halves[0] != 0) return at + first_lane(halves[0]);
    if (halves[1] != 0) return at + 8 + first_lane(halves[1]);
  }
  for (; at < text.size(); ++at) {
    if (((text[at] == kBytes) || ...)) return at;
  }
  return kNone;
}

// Offset of the ">" that ends the tag whose attributes start at `at`, skipping quoted values (in
// which ">" is text); kNone when there is none.
std::size_t quote_aware_tag_end(std::string_view body, std::size_t at) {
  while ((at = find_any<'"', '\'', '>'>(body, at)) != kNone && body[at] != '>') {
    at = body[at] == '"' ? find_any<'"'>(body, at + 1) : find_any<'\''>(body, at + 1);
    if (at == kNone) return kNone;
    // A value is mostly the tag's last: no search for its ">".
    if (++at < body.size() && body[at] == '>') return at;
  }
  return at;
}

// Tag names compare without regard to ASCII case. The bytes are compared as they stand first: the
// engine writes every name in lower case.
bool same_tag_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k] != b[k]) return ascii_iequals(a, b);
  }
  return true;
}

// A tag name of up to eight bytes packed into a number in lower case, one byte a place. The "| 0x20"
// lowers letters and leaves digits and "-" as they are, so distinct names never share a number.
constexpr std::uint64_t packed_lower(std::string_view name) {
  std::uint64_t key = 0;
  for (const char c : name) key = key << 8 | static_cast<unsigned char>(c | 0x20);
  return key;
}

enum class ElementKind { kNormal, kVoid, kRawText };

// Void elements have no end tag; raw-text elements hold text in which "<" starts no tag.
ElementKind element_kind(std::string_view name) {
  switch (name.size()) {
    case 1:
      return ElementKind::kNormal;
    case 2: {  // "br" and "hr" against the common "td", "tr", "li", "em", "h1" and the like
      const char first = static_cast<char>(name[0] | 0x20);
      return (name[1] | 0x20) == 'r' && (first == 'b' || first == 'h') ? ElementKind::kVoid : ElementKind::kNormal;
    }
    case 3: case 4: case 5: case 6: case 7: case 8:
      switch (packed_lower(name)) {
        case packed_lower("area"): case packed_lower("base"): case packed_lower("col"): case packed_lower("embed"):
        case packed_lower("img"): case packed_lower("input"): case packed_lower("link"): case packed_lower("meta"):
        case packed_lower("param"): case packed_lower("source"): case packed_lower("track"): case packed_lower("wbr"):
          return ElementKind::kVoid;
        case packed_lower("script"): case packed_lower("style"): case packed_lower("textarea"):
        case packed_lower("title"):
          return ElementKind::kRawText;
        default:
          return ElementKind::kNormal;
      }
    default:
      return ElementKind::kNormal;
  }
}

// Offset of the "</name" that ends a raw-text element, letter case ignored; kNone when missing.
std::size_t find_end_tag(std::string_view body, std::string_view name, std::size_t from) {
  for (std::size_t at = body.find("</", from); at != kNone; at = body.find("</", at + 2)) {
    if (ascii_iequals(body.substr(at + 2, name.size()), name)) return at;
  }
  return kNone;
}

struct TagNameHash {
  std::size_t operator()(std::string_view name) const {
    std::size_t hash = 14695981039346656037ull;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(ascii_lower(c))) * 1099511628211ull;
    return hash;
  }
};
struct TagNameEqual {
  bool operator()(std::string_view a, std::string_view b) const { return same_tag_name(a, b); }
};

// The elements open at a point of the body. An end tag closes its element together with every
// element opened inside it and left unclosed (as "</table>" closes a "<td>" whose end tag was
// omitted); an end tag that closes nothing open is ignored. An end tag nearly always closes the
// innermost element; only for the others are the open elements counted by name, and each only once,
// which keeps runs of stray end tags linear.
class OpenElements {
 public:
  bool empty() const { return names_.empty(); }

  void open(std::string_view name) { names_.push_back(name); }

  // The length of the innermost element's name when `at` spells it as written, followed by a byte
  // that cannot continue a name; 0 otherwise. An end tag closing the innermost element, the common
  // case, is settled by that alone.
  std::size_t innermost_name_at(const char* at) const {
    if (names_.empty()) return 0;
    const std::string_view innermost = names_.back();
    for (std::size_t k = 0; k < innermost.size(); ++k) {
      if (at[k] != innermost[k]) return 0;
    }
    return kTagNameBytes[static_cast<unsigned char>(at[innermost.size()])] ? 0 : innermost.size();
  }

  // Closes the innermost element and returns its name.
  std::string_view close_innermost() {
    const std::string_view innermost = names_.back();
    names_.pop_back();
    if (names_.size() < counted_) {
      --counts_[innermost];
      counted_ = names_.size();
    }
    return innermost;
  }

  void close(std::string_view name) {
    if (names_.empty()) return;
    if (!same_tag_name(names_.back(), name)) {
      for (; counted_ < names_.size(); ++counted_) ++counts_[names_[counted_]];
      const auto count = counts_.find(name);
      if (count == counts_.end() || count->second == 0) return;
    }
    while (!same_tag_name(close_innermost(), name)) {
    }
  }

 private:
  std::vector<std::string_view> names_;
  std::size_t counted_ = 0;  // the first `counted_` open elements are in `counts_`
  std::unordered_map<std::string_view, std::size_t, TagNameHash, TagNameEqual> counts_;
};

// Offset just past the tag name that starts at `at`.
std::size_t tag_name_end(std::string_view body, std::size_t at) {
  // The body is followed by the "</body>" that ends it: that "<" stops the scan without a bounds check.
  while (kTagNameBytes[static_cast<unsigned char>(body.data()[at])]) ++at;
  return at;
}

// Offset of the ">" that ends the tag whose name ends at `name_end`; kNone when there is none.
std::size_t tag_end(std::string_view body, std::size_t name_end) {
  // Most tags end right after their name; only the others need the quote-aware search.
  return body.data()[name_end] == '>' ? name_end : quote_aware_tag_end(body, name_end);
}

// Calls `on_cut` with the offset of the "<" of every line start that lies between top-level elements
// of the body, in order, until it answers false: a cut there never splits a table, a list or a raw
// HTML block. An element that is never closed leaves no cut point after it.
template <typename OnCut>
void for_each_top_level_line_start(std::string_view body, OnCut&& on_cut) {
  // The body is followed by the "</body>" that ends it: that "<" stops every look-ahead past a "<"
  // without a bounds check.
  const char* const text = body.data();
  OpenElements open;
  std::size_t at = 0;
  while (at < body.size()) {
    // After a tag the next one mostly follows at once or on the next line: no search for those.
    std::size_t lt = at;
    if (text[lt] != '<') {
      if (text[lt] == '\n' && text[lt + 1] == '<') {
        ++lt;
      } else {
        const void* found = memchr(text + lt, '<', body.size() - lt);
        if (found == nullptr) return;
        lt = static_cast<const char*>(found) - text;
      }
      if (lt == body.size()) return;
    }
    if (open.empty() && lt > 0 && text[lt - 1] == '\n' && !on_cut(lt)) return;

    if (is_letter(text[lt + 1])) {
      const std::size_t name_end = tag_name_end(body, lt + 2);
      const std::size_t end = tag_end(body, name_end);
      if (end == kNone) return;
      at = end + 1;
      const std::string_view name(text + lt + 1, name_end - lt - 1);
      const ElementKind kind = element_kind(name);
      if (text[end - 1] == '/' || kind == ElementKind::kVoid) continue;
      open.open(name);
      if (kind == ElementKind::kRawText) {
        at = find_end_tag(body, name, at);
        if (at == kNone) return;
      }
    } else if (text[lt + 1] == '/' && is_letter(text[lt + 2])) {
      std::size_t name_end = lt + 2 + open.innermost_name_at(text + lt + 2);
      if (name_end != lt + 2) {
        open.close_innermost();
      } else {
        name_end = tag_name_end(body, lt + 3);
        open.close(std::string_view(text + lt + 2, name_end - lt - 2));
      }
      const std::size_t end = tag_end(body, name_end);
      if (end == kNone) return;
      at = end + 1;
    } else if (text[lt + 1] == '!' && body.substr(lt, 4) == "<!--") {
      const std::size_t end = find_text(body, "-->", lt + 4);
      if (end == kNone) return;
      at = end + 3;
    } else {
      at = lt + 1;  // a literal "<"
    }
  }
}

// Steps back (or forward) over UTF-8 continuation bytes to a character start.
std::size_t char_start_backward(std::string_view text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}
std::size_t char_start_forward(std::string_view text, std::size_t at) {
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

// Chooses the ends of the pieces from the cut points, offered in order: the last cut inside
// [start + 32 KiB, start + 64 KiB), else the first cut at or after start + 64 KiB, else the end of the
// body.
class PieceEnds {
 public:
  explicit PieceEnds(std::string_view body) : body_(body) { begin_piece(0); }

  // Whether the current piece already runs to the body's end, so that no later cut matters.
  bool last_piece() const { return last_piece_; }

  void offer(std::size_t cut) {
    while (!last_piece_ && cut > window_begin_) {
      if (cut < window_end_) {
        in_window_ = cut;
        return;
      }
      // The cut lies past the window: the piece ends at the window's last cut, or else here; the
      // cut is then weighed again for the next piece.
      end_piece(in_window_ != kNone ? in_window_ : cut);
    }
  }

  // Every piece's end, the body's end last.
  std::vector<std::size_t> finish() {
    if (!last_piece_ && in_window_ != kNone) end_piece(in_window_);
    ends_.push_back(body_.size());
    return std::move(ends_);
  }

 private:
  void begin_piece(std::size_t start) {
    last_piece_ = start + kNominalPiece >= body_.size();
    window_begin_ = char_start_forward(body_, start + kMinimumPiece);
    window_end_ = char_start_backward(body_, start + kNominalPiece);
    in_window_ = kNone;
  }
  void end_piece(std::size_t end) {
    ends_.push_back(end);
    begin_piece(end);
  }

  std::string_view body_;
  std::vector<std::size_t> ends_;
  bool last_piece_ = false;
  std::size_t window_begin_ = 0;  // cuts must lie after it
  std::size_t window_end_ = 0;    // and before it
  std::size_t in_window_ = kNone;  // the last cut offered inside the window
};

std::vector<std::size_t> piece_ends(std::string_view body) {
  PieceEnds ends(body);
  for_each_top_level_line_start(body, [&](std::size_t cut) {
    ends.offer(cut);
    return !ends.last_piece();
  });
  return ends.finish();
}

}  // namespace

std::string wrap_chunks(std::string html) {
  const std::optional<std::size_t> body_start = body_content_start(html);
  const std::size_t body_end = html.rfind("</body>");
  if (!body_start || body_end == std::string::npos || body_end <= *body_start ||
      body_end - *body_start <= kChunkThreshold) {
    return html;
  }
  const std::vector<std::size_t> ends =
      piece_ends(std::string_view(html).substr(*body_start, body_end - *body_start));

  // Wrapped in place: a large document is moved within its buffer, not copied to a new one.
  constexpr std::string_view kOpen = "<div class=\"md-chunk\">\n";
  constexpr std::string_view kBetween = "\n</div>\n<div class=\"md-chunk\">\n";
  constexpr std::string_view kClose = "\n</div>\n";
  std::vector<Splice> splices;
  splices.reserve(ends.size() + 1);
  splices.push_back({*body_start, *body_start, kOpen});
  for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
    splices.push_back({*body_start + ends[k], *body_start + ends[k], kBetween});
  }
  splices.push_back({body_end, body_end, kClose});
  splice_text(html, splices);
  return html;
}

}  // namespace quelto
