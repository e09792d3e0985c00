#pragma once
// PNG through libpng's simplified interface: any bit depth and colour type in, 8-bit RGBA out.
#include <expected>
#include <string>
#include <string_view>

#include "app_icon/rgba_image.h"

namespace quelto {

bool looks_like_png(std::string_view bytes);

// The picture, or libpng's message; a size beyond the cap is refused after reading the header only.
[[nodiscard]] std::expected<RgbaImage, std::string> decode_png(std::string_view bytes);

// The picture as a PNG file, or libpng's message.
[[nodiscard]] std::expected<std::string, std::string> encode_png(const RgbaImage& image);

}  // namespace quelto
