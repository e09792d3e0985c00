#pragma once
// Resampling with a Lanczos filter of support 3, one axis after the other. When shrinking, the
// filter widens with the ratio so every source pixel contributes.
#include <cstdint>

#include "app_icon/rgba_image.h"

namespace quelto {

// The picture at the new size (each side at least 1); channels are filtered independently.
RgbaImage lanczos3_resize(const RgbaImage& image, std::uint32_t new_width, std::uint32_t new_height);

}  // namespace quelto
