#include "app_icon/rgba_image.h"

#include <fmt/format.h>

namespace quelto {

std::expected<void, std::string> check_image_size(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return std::unexpected(fmt::format("image has no pixels ({}x{})", width, height));
  // Each side is below 2^32, so the product cannot overflow.
  if (width > UINT32_MAX || height > UINT32_MAX || width * height > kMaxIconImagePixels) {
    return std::unexpected(
        fmt::format("image too large ({}x{}, at most {} pixels)", width, height, kMaxIconImagePixels));
  }
  return {};
}

}  // namespace quelto
