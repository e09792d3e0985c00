#pragma once
// The application's byte searches, besides the standard library's own (memchr through
// std::string_view::find): a text by find_text, and a few bytes at once by find_any.
#include <string.h>

#include <bit>
#include <cstdint>
#include <string_view>

namespace quelto {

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

// string_view::find for needles that start with a common byte ("<" in HTML). Sixteen starts are
// tried at once, and only those where the needle's first two bytes and its last one stand are
// compared whole: "</body>" is then looked at in full at a few end tags, not at every "<".
inline std::size_t find_text(std::string_view haystack, std::string_view needle, std::size_t from = 0) {
  using find_any_detail::Bytes16;
  constexpr std::size_t npos = std::string_view::npos;
  if (from > haystack.size()) return npos;
  if (needle.size() < 2) return haystack.find(needle, from);
  const std::size_t last = needle.size() - 1;
  const auto first = static_cast<unsigned char>(needle[0]);
  const auto second = static_cast<unsigned char>(needle[1]);
  const auto final = static_cast<unsigned char>(needle[last]);
  std::size_t at = from;
  // Each block's bytes at and after `at + last + 15` must exist.
  for (; at + last + sizeof(Bytes16) <= haystack.size(); at += sizeof(Bytes16)) {
    Bytes16 starts, seconds, finals;
    memcpy(&starts, haystack.data() + at, sizeof starts);
    memcpy(&seconds, haystack.data() + at + 1, sizeof seconds);
    memcpy(&finals, haystack.data() + at + last, sizeof finals);
    Bytes16 candidates = (starts == first) & (seconds == second) & (finals == final);
    for (std::size_t lane; (lane = find_any_detail::first_set_lane(candidates)) < sizeof(Bytes16);) {
      if (memcmp(haystack.data() + at + lane, needle.data(), needle.size()) == 0) return at + lane;
      candidates[lane] = 0;
    }
  }
  return haystack.find(needle, at);
}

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

}  // namespace quelto
