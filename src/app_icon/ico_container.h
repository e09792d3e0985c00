#pragma once
// The ICO container: a directory of frames, each a PNG stream or a headerless bitmap.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

struct IcoFrame {
  std::uint32_t width = 0;  // the directory's size; 0 there means 256
  std::uint32_t height = 0;
  std::string_view data;  // a view into the container's bytes
};

// The frames, in directory order; an error naming what is wrong with the container.
[[nodiscard]] std::expected<std::vector<IcoFrame>, std::string> read_ico_frames(std::string_view bytes);

// The frame with the most pixels; the first of equals.
[[nodiscard]] std::expected<IcoFrame, std::string> largest_ico_frame(std::string_view bytes);

// A container of PNG frames (each with its size, at most 256) in the given order.
struct PngFrame {
  std::uint32_t size = 0;
  std::string png;
};
std::string write_ico(std::span<const PngFrame> frames);

}  // namespace quelto
