#pragma once
// Decoded pictures as the icon code passes them around: 8-bit RGBA, rows top to bottom.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace quelto {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
};

// The largest picture a decoder will allocate for. An icon needs no more, and a small file that
// declares a huge size (a decompression bomb) is refused before any pixel is read.
inline constexpr std::uint64_t kMaxIconImagePixels = 4096ULL * 4096ULL;

// An error unless width and height are at least 1 and their product is within the cap.
[[nodiscard]] std::expected<void, std::string> check_image_size(std::uint64_t width, std::uint64_t height);

}  // namespace quelto
