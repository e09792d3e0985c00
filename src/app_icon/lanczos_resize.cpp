/*
 * Resizes an RGBA picture one axis at a time. taps_for works out, for every output column and row,
 * which source pixels it reads and with what weights. The horizontal pass fills a float picture of
 * the new width and the old height, and the vertical pass reads that and rounds to bytes. The
 * source must be at least one pixel on each side, because taps_for subtracts one from its length.
 */
#include "app_icon/lanczos_resize.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quelto {
namespace {

constexpr float kSupport = 3.0f;

float sinc(float x) {
  // The limit at zero; the division below would give 0/0, a NaN that spreads through the whole
  // sum.
  if (x == 0.0f) return 1.0f;
  const float angle = std::numbers::pi_v<float> * x;
  return std::sin(angle) / angle;
}

float lanczos3(float x) { return std::abs(x) < kSupport ? sinc(x) * sinc(x / kSupport) : 0.0f; }

// The source pixels one output pixel reads along an axis, and their normalised weights.
struct Taps {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

std::vector<Taps> taps_for(std::uint32_t source_size, std::uint32_t target_size) {
  const float ratio = static_cast<float>(source_size) / static_cast<float>(target_size);
  // Shrinking 512 to 256 gives ratio 2 and reach 6, about twelve source pixels per output pixel.
  // Enlarging 100 to 200 gives ratio 0.5, but the filter keeps its own width and reach stays 3.
  const float widen = std::max(ratio, 1.0f);
  const float reach = kSupport * widen;
  std::vector<Taps> all(target_size);
  for (std::uint32_t out = 0; out < target_size; ++out) {
    // Pixels are measured at their centres: at ratio 2, output 0 sits at 1.0, the border between
    // source pixels 0 and 1.
    const float centre = (static_cast<float>(out) + 0.5f) * ratio;
    // The window is cut at the picture's edges: centre 1.0 with reach 6 covers -5 to 7 and becomes
    // pixels 0 to 6. Since last is at least first + 1, there is at least one weight and front()
    // below is valid.
    const auto first = static_cast<std::int64_t>(std::clamp(std::floor(centre - reach), 0.0f, static_cast<float>(source_size - 1)));
    const auto last = static_cast<std::int64_t>(std::clamp(std::ceil(centre + reach), static_cast<float>(first + 1), static_cast<float>(source_size)));
    Taps& taps = all[out];
    taps.first = static_cast<std::uint32_t>(first);
    float sum = 0.0f;
    for (std::int64_t i = first; i < last; ++i) {
      const float weight = lanczos3((static_cast<float>(i) + 0.5f - centre) / widen);
      taps.weights.push_back(weight);
      sum += weight;
    }
    if (sum == 0.0f) {  // cannot happen for a centred window, but never divide by it
      std::ranges::fill(taps.weights, 0.0f);
      taps.weights.front() = 1.0f;
      sum = 1.0f;
    }
    // With a sum of one, a flat area keeps its value, also at the edges where part of the window
    // was cut off.
    for (float& weight : taps.weights) weight /= sum;
  }
  return all;
}

// The filter has negative lobes, so a sharp edge can give sums such as -3.2 or 260. They become 0
// and 255 here, before a cast that could not represent them.
std::uint8_t to_byte(float value) { return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f)); }

}  // namespace

RgbaImage lanczos3_resize(const RgbaImage& image, std::uint32_t new_width, std::uint32_t new_height) {
  new_width = std::max<std::uint32_t>(new_width, 1);
  new_height = std::max<std::uint32_t>(new_height, 1);
  const std::vector<Taps> across = taps_for(image.width, new_width);
  const std::vector<Taps> down = taps_for(image.height, new_height);

  // Horizontal pass into floats, so the vertical pass rounds only once.
  std::vector<float> wide(std::size_t{new_width} * image.height * 4);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* row = image.pixels.data() + std::size_t{y} * image.width * 4;
    for (std::uint32_t x = 0; x < new_width; ++x) {
      float* out = wide.data() + (std::size_t{y} * new_width + x) * 4;
      const Taps& taps = across[x];
      for (std::size_t t = 0; t < taps.weights.size(); ++t) {
        const std::uint8_t* in = row + (std::size_t{taps.first} + t) * 4;
        for (int c = 0; c < 4; ++c) out[c] += taps.weights[t] * in[c];
      }
    }
  }

  RgbaImage resized{new_width, new_height, std::vector<std::uint8_t>(std::size_t{new_width} * new_height * 4)};
  for (std::uint32_t y = 0; y < new_height; ++y) {
    const Taps& taps = down[y];
    for (std::uint32_t x = 0; x < new_width; ++x) {
      float sum[4] = {};
      for (std::size_t t = 0; t < taps.weights.size(); ++t) {
        const float* in = wide.data() + ((std::size_t{taps.first} + t) * new_width + x) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += taps.weights[t] * in[c];
      }
      std::uint8_t* out = resized.pixels.data() + (std::size_t{y} * new_width + x) * 4;
      for (int c = 0; c < 4; ++c) out[c] = to_byte(sum[c]);
    }
  }
  return resized;
}

}  // namespace quelto
