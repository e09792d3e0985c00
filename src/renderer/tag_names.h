#pragma once
// Tag names as the scans over a rendered HTML body read them: their bytes, comparison and a packed
// form that settles most comparisons at once.
#include <string.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "strings/ascii.h"

namespace quelto {

// The bytes a tag name is made of: ASCII letters, digits and "-".
inline constexpr std::array<bool, 256> kTagNameBytes = [] {
  std::array<bool, 256> set{};
  for (const char c : std::string_view("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-")) {
    set[static_cast<unsigned char>(c)] = true;
  }
  return set;
}();

// Tag names compare without regard to ASCII case; the engine writes them in lower case, so the bytes
// are compared as they stand first.
inline bool same_tag_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a == b || ascii_iequals(a, b));
}

inline constexpr std::size_t kWordBytes = 8;

// The `size` bytes (at most eight) at `at` as one number in memory order, the rest zero. Reads a
// whole word from `at`: the caller makes sure it lies in the buffer.
inline std::uint64_t leading_bytes(const char* at, std::size_t size) {
  static constexpr unsigned char kLeadingMasks[2 * kWordBytes] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::uint64_t word;
  std::uint64_t mask;
  memcpy(&word, at, kWordBytes);
  memcpy(&mask, kLeadingMasks + kWordBytes - size, kWordBytes);
  return word & mask;
}

// Whether the text at `at` spells `name` exactly, followed by a byte that cannot continue a name.
// Reads a whole word at `at` and the byte after the name: the text must go on that far (a body
// followed by its "</body>" does).
inline bool spells_tag_name_at(const char* at, std::string_view name) {
  if (name.size() <= kWordBytes) {
    if (leading_bytes(at, name.size()) != leading_bytes(name.data(), name.size())) return false;
  } else {
    for (std::size_t k = 0; k < name.size(); ++k) {
      if (at[k] != name[k]) return false;
    }
  }
  return !kTagNameBytes[static_cast<unsigned char>(at[name.size()])];
}

// A tag name of up to eight bytes as one number in lower case, its bytes laid out as
// `leading_bytes` lays them out. The "| 0x20" lowers letters and leaves digits and "-" as they are,
// so distinct names never share a key.
constexpr std::uint64_t name_key(std::string_view name) {
  std::uint64_t key = 0;
  for (std::size_t k = 0; k < name.size(); ++k) {
    const std::uint64_t lowered = static_cast<unsigned char>(name[k] | 0x20);
    key |= lowered << (std::endian::native == std::endian::little ? 8 * k : 8 * (kWordBytes - 1 - k));
  }
  return key;
}

// `name_key` of the name of `size` bytes (at most eight) at `at`, read as one word as
// `leading_bytes` reads it.
inline std::uint64_t name_key_at(const char* at, std::size_t size) {
  static constexpr char kLowerBits[kWordBytes + 1] = "        ";  // 0x20 in every byte
  return leading_bytes(at, size) | leading_bytes(kLowerBits, size);
}

}  // namespace quelto
