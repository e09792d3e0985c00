#pragma once
// Windows bitmaps: BMP files, and the headerless bitmaps (DIBs) that ICO files carry. Uncompressed
// and bit-field forms at 1, 4, 8, 16, 24 and 32 bits per pixel; run-length forms are refused.
#include <expected>
#include <string>
#include <string_view>

#include "app_icon/rgba_image.h"

namespace quelto {

bool looks_like_bmp(std::string_view bytes);

[[nodiscard]] std::expected<RgbaImage, std::string> decode_bmp(std::string_view bytes);

// A bitmap of an ICO frame: its height counts the colour rows and the transparency mask below them;
// the mask makes pixels transparent unless a 32-bit bitmap carries an alpha channel of its own.
[[nodiscard]] std::expected<RgbaImage, std::string> decode_ico_bitmap(std::string_view bytes);

}  // namespace quelto
