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

// Offset of the first of `kBytes` at or after `at`; kNone when there is none. Sixteen bytes are
// compared at once: attribute runs are long enough for that to pay.
template <char... kBytes>
std::size_t find_any(std::string_view text, std::size_t at) {
  using Bytes16 = unsigned char __attribute__((vector_size(16)));
  for (; at + sizeof(Bytes16) <= text.size(); at += sizeof(Bytes16)) {
    Bytes16 block;
    memcpy(&block, text.data() + at, sizeof block);
    const auto found = ((block == static_cast<unsigned char>(kBytes)) | ...);
    std::uint64_t halves[2];
    memcpy(halves, &found, sizeof halves);
    for (std::size_t half = 0; half < 2; ++half) {
      if (halves[half] != 0) {
        const int lane_bits = std::endian::native == std::endian::little ? std::countr_zero(halves[half])
                                                                         : std::countl_zero(halves[half]);
        return at + 8 * half + lane_bits / 8;
      }
    }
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
    ++at;
  }
  return at;
}

// A tag name with its last eight bytes packed into a number in lower case, one byte a place: that
// settles nearly every comparison of names at once. The "| 0x20" lowers letters and leaves digits and
// "-" as they are, so distinct names never share a number unless both are longer than eight bytes.
struct TagName {
  static constexpr std::size_t kPacked = 8;

  static constexpr std::uint64_t packed(std::uint64_t key, char c) {
    return key << 8 | static_cast<unsigned char>(c | 0x20);
  }
  static constexpr std::uint64_t pack(std::string_view name) {
    std::uint64_t key = 0;
    for (const char c : name) key = packed(key, c);
    return key;
  }

  bool operator==(const TagName& other) const {
    return key == other.key && text.size() == other.text.size() &&
           (text.size() <= kPacked || ascii_iequals(text, other.text));
  }

  std::string_view text;
  std::uint64_t key;
};

enum class ElementKind { kNormal, kVoid, kRawText };

// Void elements have no end tag; raw-text elements hold text in which "<" starts no tag.
ElementKind element_kind(const TagName& name) {
  if (name.text.size() > TagName::kPacked) return ElementKind::kNormal;
  switch (name.key) {
    case TagName::pack("area"): case TagName::pack("base"): case TagName::pack("br"): case TagName::pack("col"):
    case TagName::pack("embed"): case TagName::pack("hr"): case TagName::pack("img"): case TagName::pack("input"):
    case TagName::pack("link"): case TagName::pack("meta"): case TagName::pack("param"):
    case TagName::pack("source"): case TagName::pack("track"): case TagName::pack("wbr"):
      return ElementKind::kVoid;
    case TagName::pack("script"): case TagName::pack("style"): case TagName::pack("textarea"):
    case TagName::pack("title"):
      return ElementKind::kRawText;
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

// Tag names compare without regard to ASCII case.
struct TagNameHash {
  std::size_t operator()(std::string_view name) const {
    std::size_t hash = 14695981039346656037ull;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(ascii_lower(c))) * 1099511628211ull;
    return hash;
  }
};
struct TagNameEqual {
  bool operator()(std::string_view a, std::string_view b) const { return ascii_iequals(a, b); }
};

// The elements open at a point of the body. An end tag closes its element together with every
// element opened inside it and left unclosed (as "</table>" closes a "<td>" whose end tag was
// omitted); an end tag that closes nothing open is ignored. An end tag nearly always closes the
// innermost element; only for the others are the open elements counted by name, and each only once,
// which keeps runs of stray end tags linear.
class OpenElements {
 public:
  bool empty() const { return names_.empty(); }

  void open(const TagName& name) { names_.push_back(name); }

  void close(const TagName& name) {
    if (names_.empty()) return;
    if (!(names_.back() == name)) {
      for (; counted_ < names_.size(); ++counted_) ++counts_[names_[counted_].text];
      const auto count = counts_.find(name.text);
      if (count == counts_.end() || count->second == 0) return;
    }
    while (true) {
      const TagName innermost = names_.back();
      names_.pop_back();
      if (names_.size() < counted_) {
        --counts_[innermost.text];
        counted_ = names_.size();
      }
      if (innermost == name) return;
    }
  }

 private:
  std::vector<TagName> names_;
  std::size_t counted_ = 0;  // the first `counted_` open elements are in `counts_`
  std::unordered_map<std::string_view, std::size_t, TagNameHash, TagNameEqual> counts_;
};

// The offsets of the "<" of the line starts that lie between top-level elements of the body, in
// order: a cut there never splits a table, a list or a raw HTML block. An element that is never
// closed leaves no cut point after it.
class TopLevelLineStarts {
 public:
  // The body must be followed by the "</body>" that ends it: its "<" stops every look-ahead for a tag
  // name, so those need no bounds checks.
  explicit TopLevelLineStarts(std::string_view body) : body_(body) {}

  // The next such offset; kNone when there is none.
  std::size_t next() {
    const char* const text = body_.data();
    while (at_ < body_.size()) {
      // After a tag the next one mostly follows at once or on the next line: no search for those.
      std::size_t lt = at_;
      if (text[lt] != '<') {
        if (text[lt] == '\n' && text[lt + 1] == '<') {
          ++lt;
        } else {
          const void* found = memchr(text + lt, '<', body_.size() - lt);
          lt = found == nullptr ? kNone : static_cast<const char*>(found) - text;
        }
        if (lt >= body_.size()) break;
      }
      const bool cut = open_.empty() && lt > 0 && text[lt - 1] == '\n';
      at_ = after_markup(lt);
      if (cut) return lt;
    }
    at_ = body_.size();
    return kNone;
  }

 private:
  // Where the search for the next "<" resumes after the one at `lt`: past its comment or tag, or, in
  // a raw-text element, at its end tag; the body's end when the rest cannot be read.
  std::size_t after_markup(std::size_t lt) {
    const char* const text = body_.data();
    const std::size_t size = body_.size();
    if (text[lt + 1] == '!' && body_.substr(lt, 4) == "<!--") {
      const std::size_t end = find_text(body_, "-->", lt + 4);
      return end == kNone ? size : end + 3;
    }
    const bool closing = text[lt + 1] == '/';
    const std::size_t name_start = lt + 1 + closing;
    if (!is_ascii_alpha(text[name_start])) return lt + 1;  // a literal "<"
    std::size_t name_end = name_start;
    std::uint64_t key = 0;
    for (char c; kTagNameBytes[static_cast<unsigned char>(c = text[name_end])]; ++name_end) key = TagName::packed(key, c);
    const TagName name{body_.substr(name_start, name_end - name_start), key};
    // Most tags end right after their name; only the others need the quote-aware search.
    const std::size_t tag_end = text[name_end] == '>' ? name_end : quote_aware_tag_end(body_, name_end);
    if (tag_end == kNone) return size;
    if (closing) {
      open_.close(name);
      return tag_end + 1;
    }
    const ElementKind kind = element_kind(name);
    if (text[tag_end - 1] == '/' || kind == ElementKind::kVoid) return tag_end + 1;
    open_.open(name);
    if (kind != ElementKind::kRawText) return tag_end + 1;
    const std::size_t end_tag = find_end_tag(body_, name.text, tag_end);
    return end_tag == kNone ? size : end_tag;
  }

  std::string_view body_;
  std::size_t at_ = 0;
  OpenElements open_;
};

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
  TopLevelLineStarts cuts(body);
  while (!ends.last_piece()) {
    const std::size_t cut = cuts.next();
    if (cut == kNone) break;
    ends.offer(cut);
  }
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
