/*
 * Decodes picture bytes by their leading signature and builds a multi-size ICO from the result.
 * decode_icon_image checks the length, then decode_by_content chooses the decoder, with an ICO
 * going through its largest frame. build_ico runs framed and encode_png once for each side in
 * kIcoFrameSizes and hands the frames to write_ico in that order; one failed encode ends the whole
 * build.
 */
#include "app_icon/icon_conversion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app_icon/bmp_decode.h"
#include "app_icon/ico_container.h"
#include "app_icon/jpeg_decode.h"
#include "app_icon/lanczos_resize.h"
#include "app_icon/png_codec.h"

namespace quelto {
namespace {

// The length is spelled out because the text begins with a NUL byte: without it the view would be
// empty, and every input would start with it.
bool looks_like_ico(std::string_view bytes) { return bytes.starts_with(std::string_view("\0\0\1\0", 4)); }

std::expected<RgbaImage, std::string> decode_ico(std::string_view bytes) {
  const auto frame = largest_ico_frame(bytes);
  if (!frame) return std::unexpected(frame.error());
  return looks_like_png(frame->data) ? decode_png(frame->data) : decode_ico_bitmap(frame->data);
}

std::expected<RgbaImage, std::string> decode_by_content(std::string_view bytes) {
  if (looks_like_png(bytes)) return decode_png(bytes);
  if (looks_like_jpeg(bytes)) return decode_jpeg(bytes);
  if (looks_like_bmp(bytes)) return decode_bmp(bytes);
  if (looks_like_ico(bytes)) return decode_ico(bytes);
  return std::unexpected("unknown image format");
}

// The scaled picture in the middle of a transparent square of the given side.
RgbaImage framed(const RgbaImage& image, std::uint32_t side) {
  // The longer side sets the scale, for enlarging as well as shrinking. A picture of 200 by 100 at
  // side 48 has scale 0.24 and becomes 48 by 24, placed at left 0 and top 12.
  const float scale = static_cast<float>(side) / static_cast<float>(std::max(image.width, image.height));
  const auto fit = [scale](std::uint32_t length) {
    // At least 1, as a thin picture could lose a side: 1000 by 10 at side 16 gives 10 * 0.016 =
    // 0.16, which rounds to 0.
    return static_cast<std::uint32_t>(std::max(1L, std::lround(static_cast<float>(length) * scale)));
  };
  const RgbaImage scaled = lanczos3_resize(image, fit(image.width), fit(image.height));
  RgbaImage canvas{side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4, 0)};
  // The minimum keeps this unsigned subtraction from wrapping, and the copy below within the
  // canvas, should the scaled picture be larger than the square.
  const std::uint32_t left = (side - std::min(scaled.width, side)) / 2;
  const std::uint32_t top = (side - std::min(scaled.height, side)) / 2;
  for (std::uint32_t y = 0; y < std::min(scaled.height, side); ++y) {
    const auto from = scaled.pixels.begin() + std::size_t{y} * scaled.width * 4;
    std::copy(from, from + std::size_t{std::min(scaled.width, side)} * 4,
              canvas.pixels.begin() + (std::size_t{top + y} * side + left) * 4);
  }
  return canvas;
}

}  // namespace

std::expected<RgbaImage, std::string> decode_icon_image(std::string_view bytes) {
  if (bytes.size() > kMaxIconFileBytes) return std::unexpected("file too large");
  if (bytes.empty()) return std::unexpected("empty file");
  auto image = decode_by_content(bytes);
  if (!image) return std::unexpected("not a valid image: " + image.error());
  return image;
}

std::expected<std::string, std::string> build_ico(const RgbaImage& image) {
  // framed divides by the longer side, so a picture without pixels has to stop here.
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != std::size_t{image.width} * image.height * 4) {
    return std::unexpected("rgba size mismatch");
  }
  std::vector<PngFrame> frames;
  for (const std::uint32_t side : kIcoFrameSizes) {
    auto png = encode_png(framed(image, side));
    if (!png) return std::unexpected("ico frame: " + png.error());
    frames.push_back({side, std::move(*png)});
  }
  return write_ico(frames);
}

}  // namespace quelto
