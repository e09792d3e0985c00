#pragma once
// JPEG through libjpeg-turbo, straight to 8-bit RGBA.
#include <expected>
#include <string>
#include <string_view>

#include "app_icon/rgba_image.h"

namespace quelto {

bool looks_like_jpeg(std::string_view bytes);

// The picture, or the library's message; a size beyond the cap is refused after the header.
[[nodiscard]] std::expected<RgbaImage, std::string> decode_jpeg(std::string_view bytes);

}  // namespace quelto
