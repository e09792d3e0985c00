/*
 * Converts between PNG bytes and RgbaImage with libpng's png_image calls. Decoding reads the
 * header, checks the size and only then allocates and reads pixels; encoding asks for the size
 * first and then writes. Failures come back as text, with a fixed phrase where libpng left no
 * message.
 */
#include "app_icon/png_codec.h"

#include <png.h>

namespace quelto {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// Frees what libpng holds for the image, whichever way the function leaves.
struct PngImageGuard {
  png_image& image;
  ~PngImageGuard() { png_image_free(&image); }
};

std::string libpng_message(const png_image& image, std::string_view fallback) {
  return image.message[0] != '\0' ? std::string(image.message) : std::string(fallback);
}

}  // namespace

bool looks_like_png(std::string_view bytes) { return bytes.starts_with(kPngSignature); }

std::expected<RgbaImage, std::string> decode_png(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Set up before the first libpng call, so that each early return below also frees the read
  // state.
  PngImageGuard guard{image};
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return std::unexpected(libpng_message(image, "unreadable PNG header"));
  }
  if (auto size = check_image_size(image.width, image.height); !size) return std::unexpected(size.error());
  image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE depends on the format, so the format has to be set first.
  RgbaImage decoded{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
    return std::unexpected(libpng_message(image, "unreadable PNG data"));
  }
  return decoded;
}

std::expected<std::string, std::string> encode_png(const RgbaImage& image) {
  // libpng gets only a pointer to the pixels, so a buffer shorter than the sides imply would be
  // read past its end.
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return std::unexpected("rgba size mismatch");
  }
  png_image header{};
  header.version = PNG_IMAGE_VERSION;
  header.width = image.width;
  header.height = image.height;
  header.format = PNG_FORMAT_RGBA;
  PngImageGuard guard{header};
  png_alloc_size_t size = 0;
  // Without a buffer, this call only stores the needed byte count in size.
  if (!png_image_write_to_memory(&header, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) {
    return std::unexpected(libpng_message(header, "cannot size the PNG"));
  }
  std::string png(size, '\0');
  if (!png_image_write_to_memory(&header, png.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
    return std::unexpected(libpng_message(header, "cannot write the PNG"));
  }
  png.resize(size);
  return png;
}

}  // namespace quelto
