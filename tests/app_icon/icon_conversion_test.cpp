/*
 * Tests decoding of icon pictures and the building of ICO files from them. Sample images are
 * generated in memory, then wrapped as PNG, JPEG, BMP or ICO by the helpers here, so the expected
 * pixels are known exactly. Those bytes go through decode_icon_image, and the results through
 * build_ico, whose frames are read back and measured. The last part feeds in oversized, unknown
 * and damaged input and checks the errors.
 */
#include "app_icon/icon_conversion.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <string>

#include <jpeglib.h>

#include "app_icon/ico_container.h"
#include "app_icon/png_codec.h"

namespace quelto {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Rows run top to bottom and pixels left to right, so pixel (x, y) starts at byte (y * width + x)
// * 4. The other helpers index by the same rule.
RgbaImage make_image(std::uint32_t width, std::uint32_t height, const std::function<Pixel(std::uint32_t, std::uint32_t)>& at) {
  RgbaImage image{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const Pixel pixel = at(x, y);
      image.pixels.insert(image.pixels.end(), pixel.begin(), pixel.end());
    }
  return image;
}

// A picture with every channel varying, half-transparent in places.
RgbaImage known_image(bool opaque) {
  return make_image(30, 10, [opaque](std::uint32_t x, std::uint32_t y) {
    // Alpha runs from 55 to 55 + 29 * 6 = 229, so no pixel is fully transparent and content_box
    // sees the whole picture. Blue reaches 29 * 9 = 261 and wraps to 5, which does no harm because
    // the expected image holds the same bytes.
    return Pixel{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 25), static_cast<std::uint8_t>(x * y),
                 static_cast<std::uint8_t>(opaque ? 255 : 55 + x * 6)};
  });
}

// Comparing checksums makes a failure print two numbers in place of 1200 bytes.
std::uint32_t checksum(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Writes the lowest `width` bytes, least significant first: 0x1234 with width 2 becomes 34 12.
void put_le(std::string& out, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A headerless bitmap, bottom-up: 24 bits, or 32 bits with alpha in the fourth byte. `icon_mask`
// appends an all-opaque 1-bit mask and doubles the height, as ICO frames store them.
std::string dib(const RgbaImage& image, int bits, bool icon_mask) {
  std::string out;
  put_le(out, 40, 4);
  put_le(out, image.width, 4);
  put_le(out, image.height * (icon_mask ? 2 : 1), 4);
  put_le(out, 1, 2);
  put_le(out, static_cast<std::uint32_t>(bits), 2);
  // The fields above take 16 bytes, and these zeros complete the 40 declared in the first one.
  // Zero in the compression field means plain uncompressed pixels.
  out.append(24, '\0');
  // Bitmap rows are padded to a multiple of four bytes. At width 30, 24 bits need 90 bytes and are
  // padded to 92, while 32 bits need 120 and no padding.
  const std::size_t stride = (image.width * bits / 8 + 3) / 4 * 4;
  // Testing before decrementing lets the unsigned counter visit row 0 and then stop.
  for (std::uint32_t y = image.height; y-- > 0;) {
    std::string row;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &image.pixels[(y * image.width + x) * 4];
      // Bitmaps store blue first, so the RGB order is reversed.
      row += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
      if (bits == 32) row.push_back(static_cast<char>(p[3]));
    }
    row.resize(stride, '\0');
    out += row;
  }
  // Mask rows are also padded to 32 bits: width 30 takes 4 bytes a row, 40 for ten rows. A zero
  // bit means the pixel is shown.
  if (icon_mask) out.append((image.width + 31) / 32 * 4 * image.height, '\0');
  return out;
}

// Puts the 14-byte file header before the bitmap. The pixel data starts at byte 54, after this
// header and the 40-byte one from dib.
std::string bmp_file(const RgbaImage& image) {
  const std::string bitmap = dib(image, 24, false);
  std::string out = "BM";
  put_le(out, static_cast<std::uint32_t>(14 + bitmap.size()), 4);
  put_le(out, 0, 4);
  put_le(out, 14 + 40, 4);
  return out + bitmap;
}

// Wraps one frame, either a PNG or a bitmap from dib, in an ICO file. The frame starts at byte 22,
// after a 6-byte header and one 16-byte directory entry. `side` is written as both width and
// height, although the test frames are 30 by 10; the tests expect the size stored in the frame
// itself.
std::string ico_of(std::string frame, std::uint32_t side) {
  std::string out;
  put_le(out, 0, 2);
  put_le(out, 1, 2);
  put_le(out, 1, 2);
  put_le(out, side, 1);
  put_le(out, side, 1);
  put_le(out, 0, 2);
  put_le(out, 1, 2);
  put_le(out, 32, 2);
  put_le(out, static_cast<std::uint32_t>(frame.size()), 4);
  put_le(out, 22, 4);
  return out + frame;
}

std::string jpeg_of(const RgbaImage& image) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler must be set before jpeg_create_compress, which already reports through it.
  // The standard handler ends the process on a fatal error.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = image.width;
  info.image_height = image.height;
  info.input_components = 4;
  // An extension of libjpeg-turbo that accepts RGBA rows directly. JPEG has no alpha, so the
  // fourth byte is dropped.
  info.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<std::uint8_t*>(image.pixels.data()) + info.next_scanline * image.width * 4;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // `buffer` and `size` are final only after jpeg_finish_compress has flushed the output, and the
  // library may have replaced the buffer while it grew.
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&info);
  // jpeg_destroy_compress does not release the buffer allocated by jpeg_mem_dest; that is left to
  // the caller.
  std::free(buffer);
  return out;
}

std::string png_of(const RgbaImage& image) { return encode_png(image).value(); }

// The 24-bit cases use the opaque image because they cannot carry alpha. JPEG is absent because
// its pixels do not come back exactly.
TEST(IconConversion, EachLosslessFormatDecodesToTheKnownPixels) {
  const RgbaImage translucent = known_image(false);
  const RgbaImage opaque = known_image(true);
  const struct {
    const char* name;
    std::string bytes;
    const RgbaImage& expected;
  } cases[] = {
      {"png", png_of(translucent), translucent},
      {"bmp 24-bit", bmp_file(opaque), opaque},
      {"ico of png", ico_of(png_of(translucent), 30), translucent},
      {"ico of 32-bit bitmap", ico_of(dib(translucent, 32, true), 30), translucent},
      {"ico of 24-bit bitmap and mask", ico_of(dib(opaque, 24, true), 30), opaque},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_icon_image(c.bytes);
    ASSERT_TRUE(decoded) << c.name << ": " << decoded.error();
    EXPECT_EQ(decoded->width, 30u) << c.name;
    EXPECT_EQ(decoded->height, 10u) << c.name;
    EXPECT_EQ(checksum(decoded->pixels), checksum(c.expected.pixels)) << c.name;
  }
}

TEST(IconConversion, JpegDecodesCloseToItsColour) {
  const RgbaImage teal = make_image(24, 16, [](auto, auto) { return Pixel{20, 140, 160, 255}; });
  const auto decoded = decode_icon_image(jpeg_of(teal));
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_EQ(decoded->width, 24u);
  ASSERT_EQ(decoded->height, 16u);
  // Compression and colour conversion round the values, so each channel may differ by 2. The alpha
  // bytes are compared too and must come out near 255.
  for (std::size_t i = 0; i < decoded->pixels.size(); ++i) EXPECT_NEAR(decoded->pixels[i], teal.pixels[i], 2) << i;
}

// The area of non-transparent pixels of a frame: left, top, width, height.
std::array<std::uint32_t, 4> content_box(const RgbaImage& frame) {
  std::uint32_t left = frame.width, top = frame.height, right = 0, bottom = 0;
  for (std::uint32_t y = 0; y < frame.height; ++y)
    for (std::uint32_t x = 0; x < frame.width; ++x) {
      if (frame.pixels[(y * frame.width + x) * 4 + 3] == 0) continue;
      // `right` and `bottom` lie one past the last visible pixel, so subtracting gives the size
      // directly.
      left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
    }
  return {left, top, right - left, bottom - top};
}

TEST(IconConversion, IcoFramesFitThePictureCentredOnTransparentSquares) {
  const Pixel red{230, 20, 10, 255};
  const auto ico = build_ico(make_image(300, 100, [&](auto, auto) { return red; }));
  ASSERT_TRUE(ico) << ico.error();
  const auto frames = read_ico_frames(*ico);
  ASSERT_TRUE(frames) << frames.error();
  // A 300 by 100 picture keeps its 3:1 shape. At 16 the height is 5.33, rounded to 5, with (16 -
  // 5) / 2 = 5 rows above; at 32 it is 10.67, rounded to 11, with 10 rows above; at 256 it is 85
  // with 85 above.
  const std::array<std::array<std::uint32_t, 4>, 4> boxes{{{0, 5, 16, 5}, {0, 10, 32, 11}, {0, 16, 48, 16}, {0, 85, 256, 85}}};
  ASSERT_EQ(frames->size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto frame = decode_png((*frames)[i].data);
    ASSERT_TRUE(frame) << frame.error();
    EXPECT_EQ(frame->width, kIcoFrameSizes[i]);
    EXPECT_EQ((*frames)[i].width, kIcoFrameSizes[i]);
    EXPECT_EQ(content_box(*frame), boxes[i]) << kIcoFrameSizes[i];
    // A plain colour stays that colour after resampling.
    const auto [left, top, width, height] = boxes[i];
    // The middle of the visible area, away from edges where resampling could mix in transparency.
    // In the 16-pixel frame this is column 8 of row 7.
    const std::uint8_t* centre = &frame->pixels[((top + height / 2) * frame->width + left + width / 2) * 4];
    EXPECT_EQ((Pixel{centre[0], centre[1], centre[2], centre[3]}), red) << kIcoFrameSizes[i];
  }
}

// The samples are 30 by 10, so this also covers enlarging a small picture to fill the bigger
// frames.
TEST(IconConversion, EveryInputFormatBecomesTheFourFrameIco) {
  for (const std::string& bytes : {png_of(known_image(false)), jpeg_of(known_image(true)), bmp_file(known_image(true)),
                                   ico_of(png_of(known_image(false)), 30)}) {
    const auto image = decode_icon_image(bytes);
    ASSERT_TRUE(image) << image.error();
    const auto ico = build_ico(*image);
    ASSERT_TRUE(ico) << ico.error();
    const auto frames = read_ico_frames(*ico);
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      const auto frame = decode_png((*frames)[i].data);
      ASSERT_TRUE(frame);
      EXPECT_EQ(content_box(*frame)[2], kIcoFrameSizes[i]);  // the wide side fills the square
    }
  }
}

// Builds a PNG chunk from its four-letter type and data. The length leaves out the type, hence the
// `- 4`, while the checksum covers both; the two numbers are written most significant byte first.
std::string with_crc(std::string chunk_type_and_data) {
  std::string out;
  const auto length = static_cast<std::uint32_t>(chunk_type_and_data.size() - 4);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(length >> shift));
  out += chunk_type_and_data;
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(chunk_type_and_data.data()),
                         static_cast<uInt>(chunk_type_and_data.size()));
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(crc >> shift));
  return out;
}

// A valid PNG header declaring 100000 x 100000 pixels, then the start of its data.
std::string png_bomb() {
  std::string ihdr = "IHDR";
  // The bytes 00 01 86 a0 are 100000, appended once for width and once for height. The explicit
  // length is needed because the literal begins with a zero byte.
  for (int side = 0; side < 2; ++side) ihdr += std::string("\x00\x01\x86\xa0", 4);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n") + with_crc(ihdr) + with_crc(std::string("IDAT\x78\x9c", 6));
}

// Overwrites the width and height of a valid file. They start at byte 18, after the 14-byte file
// header and the 4-byte size field, and hold 100000 least significant byte first.
std::string bmp_bomb() {
  std::string bytes = bmp_file(known_image(true));
  bytes.replace(18, 8, std::string("\xa0\x86\x01\x00\xa0\x86\x01\x00", 8));
  return bytes;
}

TEST(IconConversion, RefusesWhatItCannotOrShouldNotDecode) {
  std::string at_limit = png_of(known_image(false));
  // Exactly the maximum size is still accepted; the first case below is one byte longer and is
  // refused.
  at_limit.resize(kMaxIconFileBytes, '\0');  // bytes after the end of the picture are ignored
  EXPECT_TRUE(decode_icon_image(at_limit).has_value());

  const std::string png = png_of(known_image(false));
  // Both bombs declare 10,000,000,000 pixels but contain almost no data. The expected message
  // names the declared size, so they must be refused for that and not for being cut short.
  const struct {
    std::string bytes;
    std::string error;
  } cases[] = {
      {std::string(kMaxIconFileBytes + 1, 'x'), "file too large"},
      {"", "empty file"},
      {"GIF89a\x01\x00\x01\x00", "not a valid image: unknown image format"},
      {png_bomb(), "not a valid image: image too large (100000x100000, at most 16777216 pixels)"},
      {bmp_bomb(), "not a valid image: image too large (100000x100000, at most 16777216 pixels)"},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_icon_image(c.bytes);
    ASSERT_FALSE(decoded) << c.error;
    EXPECT_EQ(decoded.error(), c.error);
  }
  // Each known format is cut off here: half a PNG, a BMP that ends inside its first 92-byte row,
  // four bytes of JPEG, and an ICO whose frame is empty. Only the prefix is compared, since the
  // rest depends on the decoder.
  for (const std::string& damaged : {png.substr(0, png.size() / 2), bmp_file(known_image(true)).substr(0, 100),
                                     jpeg_of(known_image(true)).substr(0, 4), ico_of("", 30)}) {
    const auto decoded = decode_icon_image(damaged);
    ASSERT_FALSE(decoded);
    EXPECT_TRUE(decoded.error().starts_with("not a valid image: ")) << decoded.error();
  }
  // A 2 by 2 RGBA picture needs 16 bytes, so 15 must be refused.
  EXPECT_EQ(build_ico(RgbaImage{2, 2, std::vector<std::uint8_t>(15)}).error(), "rgba size mismatch");
}

}  // namespace
}  // namespace quelto
