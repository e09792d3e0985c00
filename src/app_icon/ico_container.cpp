/*
 * Reads and writes the ICO container: a 6-byte header, a 16-byte directory entry per frame, then
 * the frames' data. read_ico_frames checks the directory against the buffer's length and hands out
 * views, so the input bytes must outlive the frames; largest_ico_frame picks from that list.
 * write_ico goes over the frames twice, first for the directory and then for the data.
 */
#include "app_icon/ico_container.h"

#include <algorithm>

#include "app_icon/little_endian.h"

namespace quelto {
namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;

// Lowest byte first: 256 in a width of 2 becomes the bytes 00 01.
void append_le(std::string& out, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::expected<std::vector<IcoFrame>, std::string> read_ico_frames(std::string_view bytes) {
  if (bytes.size() < kHeaderSize || read_le(bytes, 0, 2) != 0 || read_le(bytes, 2, 2) != 1) {
    return std::unexpected("not an icon file");
  }
  const std::size_t count = read_le(bytes, 4, 2);
  // An empty list must not get out, since largest_ico_frame dereferences the result of max_element
  // without comparing it to the end.
  if (count == 0) return std::unexpected("icon file without images");
  if (bytes.size() < kHeaderSize + count * kEntrySize) return std::unexpected("truncated icon directory");
  std::vector<IcoFrame> frames;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = kHeaderSize + i * kEntrySize;
    const std::uint32_t length = read_le(bytes, entry + 8, 4);
    const std::uint32_t offset = read_le(bytes, entry + 12, 4);
    // Written as a subtraction because offset + length could wrap in 32 bits. In a file of 100
    // bytes, offset 90 allows a length of 10 at most.
    if (offset > bytes.size() || length > bytes.size() - offset) return std::unexpected("icon image outside the file");
    const std::uint32_t width = read_le(bytes, entry, 1);
    const std::uint32_t height = read_le(bytes, entry + 1, 1);
    frames.push_back({width == 0 ? 256 : width, height == 0 ? 256 : height, bytes.substr(offset, length)});
  }
  return frames;
}

std::expected<IcoFrame, std::string> largest_ico_frame(std::string_view bytes) {
  auto frames = read_ico_frames(bytes);
  if (!frames) return std::unexpected(frames.error());
  return *std::ranges::max_element(*frames, std::ranges::less{}, [](const IcoFrame& frame) {
    return static_cast<std::uint64_t>(frame.width) * frame.height;
  });
}

std::string write_ico(std::span<const PngFrame> frames) {
  std::string out;
  append_le(out, 0, 2);
  append_le(out, 1, 2);
  append_le(out, static_cast<std::uint32_t>(frames.size()), 2);
  // The first frame's data follows the directory directly: with four frames it starts at 6 + 4 *
  // 16 = 70.
  std::uint32_t offset = static_cast<std::uint32_t>(kHeaderSize + frames.size() * kEntrySize);
  for (const PngFrame& frame : frames) {
    // The field is a single byte, so 256 is stored as 0, which read_ico_frames turns back into
    // 256.
    const std::uint32_t side = frame.size >= 256 ? 0 : frame.size;
    append_le(out, side, 1);
    append_le(out, side, 1);
    append_le(out, 0, 1);  // no palette
    append_le(out, 0, 1);
    append_le(out, 1, 2);   // planes
    append_le(out, 32, 2);  // bits per pixel
    append_le(out, static_cast<std::uint32_t>(frame.png.size()), 4);
    append_le(out, offset, 4);
    offset += static_cast<std::uint32_t>(frame.png.size());
  }
  for (const PngFrame& frame : frames) out += frame.png;
  return out;
}

}  // namespace quelto
