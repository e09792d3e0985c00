#pragma once
// Little-endian numbers in the headers of icon containers and bitmaps.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quelto {

// The unsigned WIDTH-byte number at AT; the caller has checked that the bytes are there.
inline std::uint32_t read_le(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

}  // namespace quelto
