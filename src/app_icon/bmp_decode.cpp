/*
 * Decodes uncompressed bitmaps, either whole BMP files or the headerless form stored inside icons,
 * into top-down RGBA pixels. Both entry points first call read_layout, which checks the header,
 * masks, palette and pixel range against the input and gathers them in a BitmapLayout. The pixel
 * readers do no bounds checks of their own and rely on that, so they must run only on a layout it
 * returned. Icons take one more step, in which a 1-bit mask may replace the alpha channel.
 */
#include "app_icon/bmp_decode.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "app_icon/little_endian.h"

namespace quelto {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;

// The values are the codes stored in the header. The two run-length codes are named only to give
// them their own error message.
enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// One channel of a packed pixel: where its bits lie and how to stretch them to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  // Moves the channel's bits down to zero and scales them to 0..255, rounding to nearest. With
  // mask 0x7c00 the shift is 10 and max is 31, so a field of 16 gives (4080 + 15) / 31 = 132. The
  // 64-bit type matters for wide masks, whose product with 255 does not fit in 32 bits.
  std::uint8_t extract(std::uint32_t pixel) const {
    // An empty mask would make max zero and the division below undefined.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint64_t max = (std::uint64_t{mask} >> shift);
    const std::uint64_t value = (std::uint64_t{pixel} & mask) >> shift;
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
  }
};

struct BitmapLayout {
  std::uint32_t width = 0;
  std::uint32_t rows = 0;  // colour rows, without an icon's mask
  bool top_down = false;
  std::uint32_t bits = 0;
  std::array<Channel, 4> channels{};  // red, green, blue, alpha (mask 0: opaque)
  // May hold fewer colours than the pixel depth can index; pixel_at covers the rest.
  std::vector<std::array<std::uint8_t, 4>> palette;
  std::size_t pixels_at = 0;  // offset of the first row
};

// Bytes per stored row, padded to a multiple of four. Three pixels of 24 bits are 72 bits: (72 +
// 31) / 32 is 3, so the row takes 12 bytes, 3 of them padding.
std::uint64_t row_stride(std::uint64_t width, std::uint64_t bits) { return (width * bits + 31) / 32 * 4; }

using LayoutResult = std::expected<BitmapLayout, std::string>;

// The header at `at`; `pixels_at` is where the rows begin when the file says so, else right after
// the header, its masks and its palette.
LayoutResult read_layout(std::string_view bytes, std::size_t at, std::optional<std::size_t> pixels_at, bool icon) {
  if (bytes.size() < at + 4) return std::unexpected("truncated bitmap header");
  const std::uint32_t header_size = read_le(bytes, at, 4);
  if (header_size != kCoreHeaderSize && header_size < kInfoHeaderSize) {
    return std::unexpected(fmt::format("unknown bitmap header of {} bytes", header_size));
  }
  // With the whole header present, the fixed fields below can be read without further checks.
  if (bytes.size() - at < header_size) return std::unexpected("truncated bitmap header");
  BitmapLayout layout;
  // Held in 64 bits so that the lowest 32-bit height can be negated without overflow.
  std::int64_t height = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t palette_count = 0;
  const bool core = header_size == kCoreHeaderSize;
  if (core) {
    layout.width = read_le(bytes, at + 4, 2);
    height = read_le(bytes, at + 6, 2);
    layout.bits = read_le(bytes, at + 10, 2);
  } else {
    const auto signed_width = static_cast<std::int32_t>(read_le(bytes, at + 4, 4));
    height = static_cast<std::int32_t>(read_le(bytes, at + 8, 4));
    if (signed_width <= 0) return std::unexpected("bitmap without width");
    layout.width = static_cast<std::uint32_t>(signed_width);
    layout.bits = read_le(bytes, at + 14, 2);
    compression = read_le(bytes, at + 16, 4);
    palette_count = read_le(bytes, at + 32, 4);
  }
  layout.top_down = height < 0;
  const std::uint64_t height_rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
  // An icon's height counts the colour rows and the mask rows together, so a 32 by 32 icon states
  // 64.
  layout.rows = static_cast<std::uint32_t>(icon ? height_rows / 2 : height_rows);
  if (auto size = check_image_size(layout.width, icon ? height_rows / 2 : height_rows); !size) {
    return std::unexpected(size.error());
  }

  if (compression == kRle8 || compression == kRle4) return std::unexpected("run-length compressed bitmaps are not supported");
  if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields) {
    return std::unexpected(fmt::format("unsupported bitmap compression {}", compression));
  }
  const std::uint32_t bits = layout.bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return std::unexpected(fmt::format("unsupported bitmap depth of {} bits", bits));
  }
  std::size_t after_header = at + header_size;
  if (compression != kRgb) {
    if (bits != 16 && bits != 32) return std::unexpected("bit fields need 16 or 32 bits per pixel");
    // Masks sit inside the larger headers, else right after the 40-byte one.
    const std::size_t masks_at = at + kInfoHeaderSize;
    // A fourth mask, for alpha, is there when the compression code says so or when the header is
    // long enough to hold it.
    const std::size_t mask_count = compression == kAlphaBitFields || header_size >= 56 ? 4 : 3;
    if (bytes.size() < masks_at + 4 * mask_count) return std::unexpected("truncated bitmap masks");
    for (std::size_t i = 0; i < mask_count; ++i) layout.channels[i].mask = read_le(bytes, masks_at + 4 * i, 4);
    // After a 40-byte header the masks are extra bytes that push back what follows: in a file,
    // three masks move it from offset 54 to 66. In longer headers they are already counted in
    // header_size.
    if (header_size == kInfoHeaderSize) after_header += 4 * mask_count;
  } else if (bits == 16) {
    // Five bits each for red, green and blue; the top bit is ignored and the pixel is opaque.
    layout.channels = {Channel{0x7c00}, Channel{0x03e0}, Channel{0x001f}, Channel{0}};
  } else if (bits == 32) {
    // An icon's 32-bit bitmap carries alpha in its fourth byte; a plain BMP's fourth byte is unused.
    layout.channels = {Channel{0x00ff0000}, Channel{0x0000ff00}, Channel{0x000000ff}, Channel{icon ? 0xff000000u : 0}};
  }

  if (bits <= 8) {
    const std::uint32_t max_colours = 1u << bits;
    // A count of zero stands for the full table, such as 256 colours at 8 bits.
    const std::uint32_t count = palette_count == 0 ? max_colours : palette_count;
    if (count > max_colours) return std::unexpected("bitmap palette too large");
    const std::size_t entry_size = core ? 3 : 4;
    if (bytes.size() < after_header + count * entry_size) return std::unexpected("truncated bitmap palette");
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t entry = after_header + i * entry_size;
      // Entries are stored blue first, so they are turned round here. The fourth byte of the
      // longer entries is skipped and each colour is made opaque.
      layout.palette.push_back({static_cast<std::uint8_t>(bytes[entry + 2]), static_cast<std::uint8_t>(bytes[entry + 1]),
                                static_cast<std::uint8_t>(bytes[entry]), 255});
    }
    after_header += count * entry_size;
  }
  layout.pixels_at = pixels_at.value_or(after_header);

  // Icons must also hold the mask rows, even when their own alpha ends up being used. A 32 by 32
  // icon at 32 bits needs 128 * 32 + 4 * 32 = 4224 bytes.
  std::uint64_t needed = row_stride(layout.width, bits) * layout.rows;
  if (icon) needed += row_stride(layout.width, 1) * layout.rows;
  // The offset is compared first, so the subtraction cannot wrap below zero.
  if (layout.pixels_at > bytes.size() || bytes.size() - layout.pixels_at < needed) {
    return std::unexpected("truncated bitmap pixels");
  }
  return layout;
}

std::array<std::uint8_t, 4> pixel_at(const BitmapLayout& layout, std::string_view row, std::uint32_t x) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(row[i]); };
  if (layout.bits <= 8) {
    const std::uint64_t bit = std::uint64_t{x} * layout.bits;
    // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 2 starts at bit 8,
    // which is byte 1 shifted by 4, and x = 3 takes the same byte shifted by 0.
    const std::uint32_t index = (byte(bit / 8) >> (8 - layout.bits - bit % 8)) & ((1u << layout.bits) - 1);
    // An index past a short palette gives opaque black instead of reading beyond the table.
    return index < layout.palette.size() ? layout.palette[index] : std::array<std::uint8_t, 4>{0, 0, 0, 255};
  }
  if (layout.bits == 24) return {byte(x * 3 + 2), byte(x * 3 + 1), byte(x * 3), 255};
  const std::uint32_t packed = layout.bits == 16 ? read_le(row, x * 2, 2) : read_le(row, x * 4, 4);
  const auto& [red, green, blue, alpha] = layout.channels;
  // Extracting from an empty alpha mask would give 0, fully transparent, so a missing alpha
  // channel is set to 255 here.
  return {red.extract(packed), green.extract(packed), blue.extract(packed),
          alpha.mask == 0 ? std::uint8_t{255} : alpha.extract(packed)};
}

// Rows are stored bottom-up unless the height was negative.
std::string_view stored_row(std::string_view bytes, std::size_t first, std::uint64_t stride, const BitmapLayout& layout,
                            std::uint32_t y) {
  // In a bottom-up image of 3 rows, y = 0 is stored row 2. Icon masks go through here too and so
  // share the direction of the colour rows.
  const std::uint32_t stored = layout.top_down ? y : layout.rows - 1 - y;
  return bytes.substr(first + stored * stride, stride);
}

RgbaImage read_pixels(std::string_view bytes, const BitmapLayout& layout) {
  RgbaImage image{layout.width, layout.rows, std::vector<std::uint8_t>(std::size_t{layout.width} * layout.rows * 4)};
  const std::uint64_t stride = row_stride(layout.width, layout.bits);
  for (std::uint32_t y = 0; y < layout.rows; ++y) {
    const std::string_view row = stored_row(bytes, layout.pixels_at, stride, layout, y);
    for (std::uint32_t x = 0; x < layout.width; ++x) {
      const auto pixel = pixel_at(layout, row, x);
      std::copy(pixel.begin(), pixel.end(), image.pixels.begin() + (std::size_t{y} * layout.width + x) * 4);
    }
  }
  return image;
}

bool has_alpha(const RgbaImage& image) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 0) return true;
  }
  return false;
}

// The icon's 1-bit mask after the colour rows: a set bit is a transparent pixel.
void apply_icon_mask(std::string_view bytes, const BitmapLayout& layout, RgbaImage& image) {
  // The colour rows are counted with their padding, so the mask starts right after the last full
  // stride.
  const std::size_t mask_at = layout.pixels_at + row_stride(layout.width, layout.bits) * layout.rows;
  const std::uint64_t stride = row_stride(layout.width, 1);
  for (std::uint32_t y = 0; y < layout.rows; ++y) {
    const std::string_view row = stored_row(bytes, mask_at, stride, layout, y);
    for (std::uint32_t x = 0; x < layout.width; ++x) {
      // The highest bit is the leftmost pixel: x = 10 reads byte 1 shifted right by 5.
      const bool transparent = (static_cast<std::uint8_t>(row[x / 8]) >> (7 - x % 8)) & 1;
      image.pixels[(std::size_t{y} * layout.width + x) * 4 + 3] = transparent ? 0 : 255;
    }
  }
}

}  // namespace

bool looks_like_bmp(std::string_view bytes) { return bytes.starts_with("BM"); }

std::expected<RgbaImage, std::string> decode_bmp(std::string_view bytes) {
  if (bytes.size() < kFileHeaderSize || !looks_like_bmp(bytes)) return std::unexpected("not a bitmap file");
  // The four bytes at offset 10 give the pixel offset from the start of the file, which is why the
  // layout is read from the whole input and not from a slice.
  const LayoutResult layout = read_layout(bytes, kFileHeaderSize, read_le(bytes, 10, 4), false);
  if (!layout) return std::unexpected(layout.error());
  return read_pixels(bytes, *layout);
}

// There is no file header here, so the bitmap header is at offset 0 and the pixels follow the
// header, masks and palette directly.
std::expected<RgbaImage, std::string> decode_ico_bitmap(std::string_view bytes) {
  const LayoutResult layout = read_layout(bytes, 0, std::nullopt, true);
  if (!layout) return std::unexpected(layout.error());
  RgbaImage image = read_pixels(bytes, *layout);
  // A 32-bit icon whose alpha is zero everywhere would be invisible, so it is taken to have no
  // alpha and uses the mask, as lower depths do. A single non-zero alpha value keeps the stored
  // channel and leaves the mask unused.
  if (layout->bits != 32 || !has_alpha(image)) apply_icon_mask(bytes, *layout, image);
  return image;
}

}  // namespace quelto
