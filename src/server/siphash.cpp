/*
 * Hashes a byte string with two 64-bit key halves: whole 8-byte words are absorbed first, then a
 * final word with the leftover bytes and the length, then three closing rounds.
 */
#include "server/siphash.h"

#include <bit>
#include <cstring>

namespace quelto {

namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1; v1 = std::rotl(v1, 13); v1 ^= v0; v0 = std::rotl(v0, 32);
    v2 += v3; v3 = std::rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = std::rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = std::rotl(v1, 17); v1 ^= v2; v2 = std::rotl(v2, 32);
  }

  void absorb(std::uint64_t word) {
    v3 ^= word;
    round();
    v0 ^= word;
  }
};

// Assembles the word byte by byte, so the result is the same on big-endian machines and needs no
// alignment; a count of 0 gives 0.
std::uint64_t load_le(const unsigned char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
  return word;
}

}  // namespace

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t full = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < full; at += 8) s.absorb(load_le(data + at, 8));
  // For 10 bytes, full is 8: two bytes fill the low end and 10 goes in the top byte. A length of
  // 256 or more keeps its low eight bits.
  std::uint64_t last = load_le(data + full, bytes.size() - full) | (std::uint64_t{bytes.size()} << 56);
  s.absorb(last);
  s.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace quelto
