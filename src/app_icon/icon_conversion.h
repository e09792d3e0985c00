#pragma once
// From a user's picture to what the program shows: the decoded image and the multi-size ICO.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "app_icon/rgba_image.h"

namespace quelto {

// Larger picture files are refused before decoding.
inline constexpr std::size_t kMaxIconFileBytes = 2 * 1024 * 1024;

// A PNG, JPEG, BMP or ICO file (told apart by its content; of an ICO its largest frame) as 8-bit
// RGBA. Errors: "file too large", "empty file", "not a valid image: " and the decoder's message.
[[nodiscard]] std::expected<RgbaImage, std::string> decode_icon_image(std::string_view bytes);

// The sides of the ICO's frames, in their order.
inline constexpr std::uint32_t kIcoFrameSizes[] = {16, 32, 48, 256};

// An ICO of PNG frames of each of those sides: the picture scaled to fit, keeping its aspect
// ratio, centred on a transparent square. Errors: "rgba size mismatch", "ico frame: " and the
// encoder's message.
[[nodiscard]] std::expected<std::string, std::string> build_ico(const RgbaImage& image);

}  // namespace quelto
