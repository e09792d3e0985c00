#pragma once
#include <string.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace quelto {

// string_view::find for long needles in long HTML: glibc's memmem skips ahead instead of stopping
// at every occurrence of the needle's first byte (a "<" in HTML is everywhere).
inline std::size_t find_text(std::string_view haystack, std::string_view needle, std::size_t from = 0) {
  if (from > haystack.size()) return std::string_view::npos;
  const void* at = memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
  return at == nullptr ? std::string_view::npos : static_cast<const char*>(at) - haystack.data();
}

// How rare a byte is in HTML of prose. Markup is lower-case letters, digits and punctuation;
// upper-case letters start few words and a few letters are rare in every language written in Latin
// letters.
inline int markup_rarity(char c) {
  if (c == 'Q' || c == 'Z' || c == 'X' || c == 'J') return 3;
  if ((c >= 'A' && c <= 'Z') || c == '_') return 2;
  if (c == 'q' || c == 'x' || c == 'z' || c == 'j') return 1;
  return 0;
}

// The offset of the needle's byte that a sample of the haystack holds least often (ties go to the
// byte rarer in markup). Which bytes are rare depends on the document's language and words: a
// document in English is full of "y", one about tables full of the "x" of "text-align".
inline std::size_t sampled_rare_byte_index(std::string_view haystack, std::string_view needle) {
  constexpr std::size_t kWindows = 32;
  constexpr std::size_t kWindowSize = 128;  // the sample is at most 4 KiB
  std::array<std::uint32_t, 256> counts{};
  const std::size_t step = std::max(haystack.size() / kWindows, kWindowSize);
  for (std::size_t start = 0; start < haystack.size(); start += step) {
    for (const char c : haystack.substr(start, kWindowSize)) ++counts[static_cast<unsigned char>(c)];
  }
  const auto count = [&](std::size_t i) { return counts[static_cast<unsigned char>(needle[i])]; };
  std::size_t best = 0;
  for (std::size_t i = 1; i < needle.size(); ++i) {
    if (count(i) < count(best) || (count(i) == count(best) && markup_rarity(needle[i]) > markup_rarity(needle[best]))) {
      best = i;
    }
  }
  return best;
}

// find_text that stops only where the needle's byte at `anchor` occurs: memchr skips the text
// between such bytes far faster than memmem skips it.
inline std::size_t find_text_anchored(std::string_view haystack, std::string_view needle, std::size_t anchor,
                                      std::size_t from = 0) {
  if (anchor == std::string_view::npos) return find_text(haystack, needle, from);
  std::size_t at = from + anchor;
  while (at < haystack.size()) {
    const void* hit = memchr(haystack.data() + at, needle[anchor], haystack.size() - at);
    if (hit == nullptr) break;
    const std::size_t start = static_cast<const char*>(hit) - haystack.data() - anchor;
    // Most stops fail on the first byte already: checked before the whole needle is compared.
    if (haystack[start] == needle[0] && haystack.size() - start >= needle.size() &&
        memcmp(haystack.data() + start, needle.data(), needle.size()) == 0) {
      return start;
    }
    at = start + anchor + 1;
  }
  return std::string_view::npos;
}

// A needle searched for many times in one haystack: its anchor byte is chosen once, by a sample of
// that haystack.
class TextFinder {
 public:
  TextFinder(std::string_view needle, std::string_view haystack)
      : needle_(needle), anchor_(needle.empty() ? std::string_view::npos : sampled_rare_byte_index(haystack, needle)) {}

  std::size_t find(std::string_view haystack, std::size_t from = 0) const {
    return find_text_anchored(haystack, needle_, anchor_, from);
  }

 private:
  std::string_view needle_;
  std::size_t anchor_;
};

namespace find_any_detail {

using Bytes16 = unsigned char __attribute__((vector_size(16)));

// The first lane of a comparison's result that is set (all its bits are), or 16 when none is.
inline std::size_t first_set_lane(Bytes16 found) {
  constexpr auto first_lane = [](std::uint64_t half) {
    return (std::endian::native == std::endian::little ? std::countr_zero(half) : std::countl_zero(half)) / 8;
  };
  std::uint64_t halves[2];
  memcpy(halves, &found, sizeof halves);
  if (halves[0] != 0) return first_lane(halves[0]);
  if (halves[1] != 0) return 8 + first_lane(halves[1]);
  return sizeof(Bytes16);
}

}  // namespace find_any_detail

// Offset of the first of `kBytes` at or after `at`; npos when there is none. Sixteen bytes are
// compared at once: for a few bytes in long runs of text, one pass instead of one per byte.
template <char... kBytes>
std::size_t find_any(std::string_view text, std::size_t at) {
  using find_any_detail::Bytes16;
  for (; at + sizeof(Bytes16) <= text.size(); at += sizeof(Bytes16)) {
    Bytes16 block;
    memcpy(&block, text.data() + at, sizeof block);
    const std::size_t lane = find_any_detail::first_set_lane(((block == static_cast<unsigned char>(kBytes)) | ...));
    if (lane < sizeof(Bytes16)) return at + lane;
  }
  for (; at < text.size(); ++at) {
    if (((text[at] == kBytes) || ...)) return at;
  }
  return std::string_view::npos;
}

// A two-byte needle by memchr on its first byte: far faster than memmem's two-byte loop where that
// byte is rare in the haystack ("[" of "[^", "\r" of "\r\n").
inline std::size_t find_byte_pair(std::string_view haystack, std::string_view pair, std::size_t from = 0) {
  while (from < haystack.size()) {
    const void* first = memchr(haystack.data() + from, pair[0], haystack.size() - from);
    if (first == nullptr) break;
    const std::size_t at = static_cast<const char*>(first) - haystack.data();
    if (at + 1 < haystack.size() && haystack[at + 1] == pair[1]) return at;
    from = at + 1;
  }
  return std::string_view::npos;
}

}  // namespace quelto
