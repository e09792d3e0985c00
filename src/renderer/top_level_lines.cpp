#include "renderer/top_level_lines.h"

#include <string.h>

#include <bit>
#include <cstdint>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "renderer/open_elements.h"
#include "renderer/tag_names.h"
#include "strings/ascii.h"
#include "strings/cpu_features.h"
#include "strings/find_text.h"

namespace quelto {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool is_letter(char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }

#if defined(__x86_64__) && defined(__GNUC__)
#define QUELTO_TAGS_NAMED_AVX2 1
// The offset of the first tag of a name that starts with `first` and `second` (any second byte with
// `any_second`), thirty-two places at a time, at or after `at`; where no block of thirty-two is left,
// the offset where the blocks end. Reads three bytes past them.
__attribute__((target("avx2"))) std::size_t find_tags_named_avx2(const char* text, std::size_t size, std::size_t at,
                                                               char first, char second, bool any_second) {
  const __m256i less_than = _mm256_set1_epi8('<');
  const __m256i slash = _mm256_set1_epi8('/');
  const __m256i first_byte = _mm256_set1_epi8(first);
  const __m256i second_byte = _mm256_set1_epi8(second);
  const __m256i any = _mm256_set1_epi8(any_second ? static_cast<char>(0xFF) : 0);
  for (; at + 32 <= size; at += 32) {
    const __m256i at0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    const __m256i at1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + 1));
    const __m256i at2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + 2));
    // Most blocks hold no "<" followed by the name's first byte, at once or after a "/": three
    // comparisons pass them.
    const __m256i first_after = _mm256_or_si256(_mm256_cmpeq_epi8(at1, first_byte), _mm256_cmpeq_epi8(at2, first_byte));
    const __m256i lead = _mm256_and_si256(_mm256_cmpeq_epi8(at0, less_than), first_after);
    if (_mm256_testz_si256(lead, lead)) continue;
    const __m256i at3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + 3));
    const __m256i start_tag =
        _mm256_and_si256(_mm256_cmpeq_epi8(at1, first_byte), _mm256_or_si256(_mm256_cmpeq_epi8(at2, second_byte), any));
    const __m256i end_tag = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(at1, slash), _mm256_cmpeq_epi8(at2, first_byte)),
        _mm256_or_si256(_mm256_cmpeq_epi8(at3, second_byte), any));
    const auto found = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(at0, less_than), _mm256_or_si256(start_tag, end_tag))));
    if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(found));
  }
  return at;
}

#endif

// The search for the start and end tags of one name, by the name's first two bytes ("<ta" or "</ta"
// for "table"; a one-byte name, by that byte). Of the many tags in a body few share the start of the
// one element's name: thirty-two places are compared at once rather than stopping at every "<".
class TagsNamed {
 public:
  explicit TagsNamed(std::string_view name)
      : first_(name[0]), second_(name.size() > 1 ? name[1] : '\0'), any_second_(name.size() == 1) {}

  // Offset of the first such tag's "<" at or after `at`; kNone when there is none. Reads three bytes
  // past `body`, as its "</body>" allows.
  std::size_t find(std::string_view body, std::size_t at) const {
    const char* const text = body.data();
#if defined(QUELTO_TAGS_NAMED_AVX2)
    // Where the processor has them, thirty-two places are compared in one step instead of two; the
    // blocks stop early only at such a tag.
    if (cpu_has_avx2()) {
      at = find_tags_named_avx2(text, body.size(), at, first_, second_, any_second_);
      if (at + 32 <= body.size()) return at;
    }
#endif
    for (; at + 32 <= body.size(); at += 32) {
      const unsigned found = mask16(text + at) | (mask16(text + at + 16) << 16);
      if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(found));
    }
    for (; at < body.size(); ++at) {
      if (starts_here(text + at)) return at;
    }
    return kNone;
  }

 private:
  bool starts_here(const char* at) const {
    const char* const name = at + 1 + (at[1] == '/');
    return at[0] == '<' && name[0] == first_ && (any_second_ || name[1] == second_);
  }

  // Bit k set where a tag of the name starts at `at` + k, for sixteen places.
  unsigned mask16(const char* at) const {
#if defined(__SSE2__)
    const auto load = [at](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k)); };
    const __m128i first = _mm_set1_epi8(first_);
    const __m128i second = _mm_set1_epi8(second_);
    const __m128i any_second = _mm_set1_epi8(any_second_ ? static_cast<char>(0xFF) : 0);
    const __m128i start_tag =
        _mm_and_si128(_mm_cmpeq_epi8(load(1), first), _mm_or_si128(_mm_cmpeq_epi8(load(2), second), any_second));
    const __m128i end_tag =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(load(1), _mm_set1_epi8('/')), _mm_cmpeq_epi8(load(2), first)),
                      _mm_or_si128(_mm_cmpeq_epi8(load(3), second), any_second));
    const __m128i found =
        _mm_and_si128(_mm_cmpeq_epi8(load(0), _mm_set1_epi8('<')), _mm_or_si128(start_tag, end_tag));
    return static_cast<unsigned>(_mm_movemask_epi8(found));
#else
    unsigned mask = 0;
    for (unsigned k = 0; k < 16; ++k) mask |= static_cast<unsigned>(starts_here(at + k)) << k;
    return mask;
#endif
  }

  char first_;
  char second_;
  bool any_second_;
};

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
      switch (name_key_at(name.data(), name.size())) {
        case name_key("area"): case name_key("base"): case name_key("col"): case name_key("embed"):
        case name_key("img"): case name_key("input"): case name_key("link"): case name_key("meta"):
        case name_key("param"): case name_key("source"): case name_key("track"): case name_key("wbr"):
          return ElementKind::kVoid;
        case name_key("script"): case name_key("style"): case name_key("textarea"): case name_key("title"):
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

// Offset just past the tag name that starts at `at`.
std::size_t tag_name_end(std::string_view body, std::size_t at) {
  // The "<" of the "</body>" after the body stops the scan: no bounds check.
  while (kTagNameBytes[static_cast<unsigned char>(body.data()[at])]) ++at;
  return at;
}

// Offset of the ">" that ends the tag whose name ends at `name_end`; kNone when there is none.
std::size_t tag_end(std::string_view body, std::size_t name_end) {
  // Most tags end right after their name; only the others need the quote-aware search.
  return body.data()[name_end] == '>' ? name_end : quote_aware_tag_end(body, name_end);
}

// Offset just past the end tag that closes the element `name` whose contents start at `from`; kNone
// when it is never closed. For a body of the engine's own tags: they are balanced and no "<" stands
// in text or attribute values, so each "<" starts a tag or a comment and only names need reading.
// Elements of the same name nest (a component may take any name); all others are passed over.
std::size_t after_balanced_element(std::string_view body, std::string_view name, std::size_t from) {
  const char* const text = body.data();
  std::size_t depth = 1;
  const TagsNamed tags(name);
  for (std::size_t lt = from;; ++lt) {
    lt = tags.find(body, lt);
    if (lt == kNone) return kNone;
    const bool end_tag = text[lt + 1] == '/';
    const std::size_t name_start = lt + 1 + end_tag;
    if (!spells_tag_name_at(text + name_start, name)) continue;
    if (!end_tag) {
      ++depth;
    } else if (--depth == 0) {
      const std::size_t end = tag_end(body, name_start + name.size());
      return end == kNone ? kNone : end + 1;
    }
  }
}

// Where the search for the next "<" resumes after the one at `lt`: past its comment or tag, or, in a
// raw-text element, at its end tag; kNone when the rest of the body cannot be read.
std::size_t after_markup(std::string_view body, BodyMarkup markup, OpenElements& open, std::size_t lt) {
  const char* const text = body.data();
  if (is_letter(text[lt + 1])) {
    const std::size_t name_end = tag_name_end(body, lt + 2);
    // The engine escapes ">" in attribute values: its tags end at their first ">".
    const std::size_t end = markup == BodyMarkup::kEngineOnly ? find_any<'>'>(body, name_end) : tag_end(body, name_end);
    if (end == kNone) return kNone;
    const std::string_view name(text + lt + 1, name_end - lt - 1);
    const ElementKind kind = element_kind(name);
    if (text[end - 1] == '/' || kind == ElementKind::kVoid) return end + 1;
    // Of the engine's own tags the nesting after an element is that before it: no need to track it.
    // A raw-text element still ends at the first end tag of its name, as a browser reads it.
    if (markup == BodyMarkup::kEngineOnly && kind == ElementKind::kNormal) {
      return after_balanced_element(body, name, end + 1);
    }
    open.open(name);
    return kind == ElementKind::kRawText ? find_end_tag(body, name, end + 1) : end + 1;
  }
  if (text[lt + 1] == '/' && is_letter(text[lt + 2])) {
    std::size_t name_end = lt + 2 + open.innermost_name_at(text + lt + 2);
    if (name_end != lt + 2) {
      open.close_innermost();
    } else {
      name_end = tag_name_end(body, lt + 3);
      open.close(std::string_view(text + lt + 2, name_end - lt - 2));
    }
    const std::size_t end = tag_end(body, name_end);
    return end == kNone ? kNone : end + 1;
  }
  if (text[lt + 1] == '!' && body.substr(lt, 4) == "<!--") {
    const std::size_t end = find_text(body, "-->", lt + 4);
    return end == kNone ? kNone : end + 3;
  }
  return lt + 1;  // a literal "<"
}

}  // namespace

std::size_t for_each_top_level_line_start(std::string_view body, const std::function<bool(std::size_t)>& on_cut,
                                          BodyMarkup markup, std::size_t from) {
  const char* const text = body.data();
  OpenElements open;
  std::size_t at = from;
  std::size_t outside = from;  // the last "<" met outside every element
  while (at < body.size()) {
    // After a tag the next one mostly follows at once or on the next line: no search for those (at
    // the body's last byte the look-ahead meets the "<" of its "</body>").
    std::size_t lt = at;
    if (text[lt] != '<') {
      if (text[lt] == '\n' && text[lt + 1] == '<') {
        ++lt;
      } else {
        const void* found = memchr(text + lt, '<', body.size() - lt);
        if (found == nullptr) return body.size();
        lt = static_cast<const char*>(found) - text;
      }
      if (lt == body.size()) return lt;
    }
    if (open.empty()) {
      outside = lt;
      if (lt > 0 && text[lt - 1] == '\n' && !on_cut(lt)) return lt;
    }
    at = after_markup(body, markup, open, lt);
    if (at == kNone) return outside;
  }
  return at;  // past the body's end when its last tag ends in the bytes after it
}

}  // namespace quelto
