#pragma once
// The application's byte searches, besides the standard library's own (memchr through
// std::string_view::find): a text by memmem, and a few bytes at once by find_any.
#include <string.h>

#include <bit>
#include <cstdint>
#include <string_view>

namespace quelto {

// string_view::find for needles that start with a common byte ("<" in HTML): glibc's memmem skips
// ahead instead of stopping at every occurrence of the needle's first byte.
inline std::size_t find_text(std::string_view haystack, std::string_view needle, std::size_t from = 0) {
  if (from > haystack.size()) return std::string_view::npos;
  const void* at = memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
  return at == nullptr ? std::string_view::npos : static_cast<const char*>(at) - haystack.data();
}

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

}  // namespace quelto
