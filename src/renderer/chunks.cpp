#include "renderer/chunks.h"

#include <algorithm>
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

enum class ElementKind { kNormal, kVoid, kRawText };

// Void elements have no end tag; raw-text elements hold text in which "<" starts no tag.
ElementKind element_kind(std::string_view name) {
  static constexpr std::string_view kVoid[] = {"area", "base", "br",   "col",   "embed",  "hr",    "img",
                                               "input", "link", "meta", "param", "source", "track", "wbr"};
  static constexpr std::string_view kRawText[] = {"script", "style", "textarea", "title"};
  constexpr std::size_t kLongest = 8;
  if (name.size() > kLongest) return ElementKind::kNormal;
  char buffer[kLongest];
  for (std::size_t i = 0; i < name.size(); ++i) buffer[i] = ascii_lower(name[i]);
  const std::string_view lower(buffer, name.size());
  for (const std::string_view candidate : kVoid) {
    if (candidate == lower) return ElementKind::kVoid;
  }
  for (const std::string_view candidate : kRawText) {
    if (candidate == lower) return ElementKind::kRawText;
  }
  return ElementKind::kNormal;
}

// Offset of the "</name" that ends a raw-text element, letter case ignored; npos when missing.
std::size_t find_end_tag(std::string_view body, std::string_view name, std::size_t from) {
  for (std::size_t at = body.find("</", from); at != std::string_view::npos; at = body.find("</", at + 2)) {
    if (ascii_iequals(body.substr(at + 2, name.size()), name)) return at;
  }
  return std::string_view::npos;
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

  void open(std::string_view name) { names_.push_back(name); }

  void close(std::string_view name) {
    if (names_.empty()) return;
    if (!ascii_iequals(names_.back(), name)) {
      for (; counted_ < names_.size(); ++counted_) ++counts_[names_[counted_]];
      const auto count = counts_.find(name);
      if (count == counts_.end() || count->second == 0) return;
    }
    while (true) {
      const std::string_view innermost = names_.back();
      names_.pop_back();
      if (names_.size() < counted_) {
        --counts_[innermost];
        counted_ = names_.size();
      }
      if (ascii_iequals(innermost, name)) return;
    }
  }

 private:
  std::vector<std::string_view> names_;
  std::size_t counted_ = 0;  // the first `counted_` open elements are in `counts_`
  std::unordered_map<std::string_view, std::size_t, TagNameHash, TagNameEqual> counts_;
};

// Offsets of the "<" of every line start that lies between top-level elements of the body: a cut
// there never splits a table, a list or a raw HTML block. An element that is never closed leaves
// no cut point after it.
std::vector<std::size_t> top_level_line_starts(std::string_view body) {
  std::vector<std::size_t> cuts;
  OpenElements open;
  std::size_t i = 0;
  while ((i = body.find('<', i)) != std::string_view::npos) {
    if (open.empty() && i > 0 && body[i - 1] == '\n') cuts.push_back(i);
    if (i + 3 < body.size() && body[i + 1] == '!' && body[i + 2] == '-' && body[i + 3] == '-') {
      const std::size_t end = find_text(body, "-->", i + 4);
      i = end == std::string_view::npos ? body.size() : end + 3;
      continue;
    }
    const bool closing = i + 1 < body.size() && body[i + 1] == '/';
    std::size_t name_end = i + (closing ? 2 : 1);
    while (name_end < body.size() && (is_ascii_alpha(body[name_end]) || is_ascii_digit(body[name_end]) ||
                                      body[name_end] == '-')) {
      ++name_end;
    }
    const std::size_t name_start = i + (closing ? 2 : 1);
    if (name_end == name_start || !is_ascii_alpha(body[name_start])) {
      ++i;  // a literal "<", not a tag
      continue;
    }
    const std::string_view name = body.substr(name_start, name_end - name_start);
    // Most tags end right after their name; only the others need the quote-aware search.
    const std::size_t tag_end =
        name_end < body.size() && body[name_end] == '>' ? name_end : find_tag_close(body, name_end);
    if (tag_end == std::string_view::npos) break;
    const ElementKind kind = closing ? ElementKind::kNormal : element_kind(name);
    if (closing) {
      open.close(name);
    } else if (body[tag_end - 1] != '/' && kind != ElementKind::kVoid) {
      open.open(name);
      if (kind == ElementKind::kRawText) {
        const std::size_t end = find_end_tag(body, name, tag_end);
        i = end == std::string_view::npos ? body.size() : end;
        continue;
      }
    }
    i = tag_end + 1;
  }
  return cuts;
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

// Ends of the pieces: the last cut inside [start + 32 KiB, start + 64 KiB), else the first cut at or
// after start + 64 KiB, else the end of the body.
std::vector<std::size_t> piece_ends(std::string_view body, const std::vector<std::size_t>& cuts) {
  std::vector<std::size_t> ends;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.size();
    if (start + kNominalPiece < body.size()) {
      const std::size_t window_begin = char_start_forward(body, start + kMinimumPiece);
      const std::size_t window_end = char_start_backward(body, start + kNominalPiece);
      const auto after_window = std::lower_bound(cuts.begin(), cuts.end(), window_end);
      const auto in_window = std::lower_bound(cuts.begin(), cuts.end(), window_begin + 1);
      if (after_window != in_window) {
        end = *std::prev(after_window);
      } else if (after_window != cuts.end()) {
        end = *after_window;
      }
    }
    ends.push_back(end);
    start = end;
  }
  return ends;
}

}  // namespace

std::string wrap_chunks(std::string html) {
  const std::optional<std::size_t> body_start = body_content_start(html);
  const std::size_t body_end = html.rfind("</body>");
  if (!body_start || body_end == std::string::npos || body_end <= *body_start ||
      body_end - *body_start <= kChunkThreshold) {
    return html;
  }
  const std::string_view body = std::string_view(html).substr(*body_start, body_end - *body_start);
  const std::vector<std::size_t> ends = piece_ends(body, top_level_line_starts(body));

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
