/*
 * Picks the window icon's picture, the custom one first and the built-in one otherwise, shrinks it
 * if needed and moves its pixels into a shared WindowIcon.
 */
#include "app_icon/window_icon.h"

#include <algorithm>
#include <cmath>

#include "app_icon/builtin_icon.h"
#include "app_icon/custom_icon.h"
#include "app_icon/icon_conversion.h"
#include "app_icon/lanczos_resize.h"
#include "config/paths.h"

namespace quelto {
namespace {

constexpr std::uint32_t kLargestSide = 256;

RgbaImage within_largest_side(RgbaImage image) {
  const std::uint32_t side = std::max(image.width, image.height);
  if (side <= kLargestSide) return image;
  const double scale = static_cast<double>(kLargestSide) / side;
  const auto scaled = [&](std::uint32_t length) {
    // A very thin picture keeps one pixel: 1024x1 has scale 0.25, and its height would round to 0.
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(length * scale)));
  };
  return lanczos3_resize(image, scaled(image.width), scaled(image.height));
}

}  // namespace

std::shared_ptr<const platform::WindowIcon> load_window_icon() {
  auto icon = std::make_shared<platform::WindowIcon>();
  std::optional<RgbaImage> image = custom_icon_image();
  if (image) {
    // Set for a custom picture only; the built-in one leaves it untouched.
    icon->file = custom_icon_png_path();
  } else if (auto builtin = decode_icon_image(builtin_icon_png())) {
    image = std::move(*builtin);
  }
  // With no picture at all the caller still gets an object, not a null pointer, but no pixels are
  // put in it.
  if (!image) return icon;
  RgbaImage fitted = within_largest_side(std::move(*image));
  icon->width = fitted.width;
  icon->height = fitted.height;
  icon->rgba = std::move(fitted.pixels);
  return icon;
}

}  // namespace quelto
