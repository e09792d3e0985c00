#include "util/base64.h"

#include <array>
#include <cstdint>

namespace quelto {
namespace {

constexpr std::uint8_t invalid = 0xFF;

constexpr std::array<std::uint8_t, 256> decoding_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(invalid);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}

constexpr auto table = decoding_table();

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t group = 0; group < text.size(); group += 4) {
    const bool last = group + 4 == text.size();
    const std::size_t digits = last ? 4 - padding : 4;
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      std::uint8_t value = 0;
      if (i < digits) {
        value = table[static_cast<unsigned char>(text[group + i])];
        if (value == invalid) return std::nullopt;
      } else if (text[group + i] != '=') {
        return std::nullopt;
      }
      bits = bits << 6 | value;
    }
    const std::size_t produced = digits - 1;
    // The bits below the last whole byte must be zero in canonical Base64.
    if (produced < 3 && (bits & ((1u << (8 * (3 - produced))) - 1)) != 0) return std::nullopt;
    for (std::size_t i = 0; i < produced; ++i) bytes.push_back(static_cast<char>(bits >> (16 - 8 * i) & 0xFF));
  }
  return bytes;
}

}  // namespace quelto
