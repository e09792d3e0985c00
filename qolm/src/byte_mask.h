// Scans for a few fixed byte values sixteen bytes at a time, so that looking for rare bytes costs
// a step per sixteen bytes plus one per byte found.
#pragma once

#include <array>
#include <bit>
#include <cstddef>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace qolm {

inline constexpr std::size_t kByteMaskWidth = 16;

// One table lookup per byte where bytes are tested one at a time (short texts and tails).
template <char... Bytes>
inline constexpr std::array<bool, 256> kOneOf = [] {
  std::array<bool, 256> table{};
  ((table[static_cast<unsigned char>(Bytes)] = true), ...);
  return table;
}();

template <char... Bytes>
constexpr bool is_one_of(char c) {
  return kOneOf<Bytes...>[static_cast<unsigned char>(c)];
}

// Bit k set when data[k] is one of `Bytes`, for the kByteMaskWidth bytes at `data`.
template <char... Bytes>
unsigned byte_mask16(const char* data) {
#if defined(__SSE2__) || defined(_M_X64)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(Bytes)))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
#else
  unsigned mask = 0;
  for (unsigned k = 0; k < kByteMaskWidth; ++k) mask |= static_cast<unsigned>(is_one_of<Bytes...>(data[k])) << k;
  return mask;
#endif
}

// Calls `visit(i)` for each i in [from, to) (from <= to) where data[i] is one of `Bytes`, in
// order, until a call returns true; returns that i, or `to`.
template <char... Bytes, typename Visit>
std::size_t scan_bytes(const char* data, std::size_t from, std::size_t to, Visit visit) {
  auto visit_mask = [&](std::size_t base, unsigned mask) {
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(mask));
      if (visit(at)) return at;
    }
    return to;
  };
  if (to - from < kByteMaskWidth) {
    for (std::size_t i = from; i < to; ++i) {
      if (is_one_of<Bytes...>(data[i]) && visit(i)) return i;
    }
    return to;
  }
  std::size_t i = from;
  for (; i + kByteMaskWidth <= to; i += kByteMaskWidth) {
    if (const std::size_t at = visit_mask(i, byte_mask16<Bytes...>(data + i)); at != to) return at;
  }
  if (i == to) return to;
  // The short tail: the last full block again, without the bytes already seen.
  const std::size_t last = to - kByteMaskWidth;
  return visit_mask(i, byte_mask16<Bytes...>(data + last) >> (i - last));
}

}  // namespace qolm
