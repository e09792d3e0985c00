/*
 * Converts between bytes and Base64 text through one alphabet, whose inverse table is built at
 * compile time. Decoding strips the padding, checks the symbols, then the length, and then turns
 * each group of four into up to three bytes; the first fault ends it with a message. Encoding goes
 * the other way and cannot fail.
 */
#include "util/base64.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace quelto {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t invalid = 0xFF;

constexpr std::array<std::uint8_t, 256> decoding_table() {
  std::array<std::uint8_t, 256> table{};
  // Bytes outside the alphabet keep the marker 0xFF, which no real value (0 to 63) can equal.
  table.fill(invalid);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}

constexpr auto table = decoding_table();

std::string symbol_fault(std::string_view what, char symbol, std::size_t offset) {
  const auto byte = static_cast<unsigned char>(symbol);
  // Visible ASCII is quoted as it is; a space, control or non-ASCII byte is shown in hex, a
  // newline as 0x0A.
  if (byte >= 0x21 && byte < 0x7F) return fmt::format("{} '{}' at offset {}", what, symbol, offset);
  return fmt::format("{} 0x{:02X} at offset {}", what, byte, offset);
}

}  // namespace

std::expected<std::string, std::string> base64_decode(std::string_view text) {
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  // At most two '=' are taken off, so a third stays among the digits and is reported as an invalid
  // symbol.
  const std::string_view digits = text.substr(0, text.size() - padding);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (table[static_cast<unsigned char>(digits[i])] == invalid) return std::unexpected(symbol_fault("invalid symbol", digits[i], i));
  }
  if (text.size() % 4 != 0) return std::unexpected(fmt::format("invalid length {}", text.size()));
  std::string bytes;
  bytes.reserve(digits.size() / 4 * 3 + 2);
  for (std::size_t group = 0; group < digits.size(); group += 4) {
    // The length check leaves 2, 3 or 4 digits here, never 1, so a group yields 1 to 3 bytes.
    const std::size_t count = std::min<std::size_t>(4, digits.size() - group);
    std::uint32_t bits = 0;
    // Absent digits count as zero, keeping the first byte in bits 16 to 23: "QQ==" gives 0x410000,
    // the byte 'A', while "QR==" sets bit 12 and is refused below.
    for (std::size_t i = 0; i < 4; ++i) bits = bits << 6 | (i < count ? table[static_cast<unsigned char>(digits[group + i])] : 0);
    const std::size_t produced = count - 1;
    // The bits below the last whole byte must be zero in canonical Base64.
    if (produced < 3 && (bits & ((1u << (8 * (3 - produced))) - 1)) != 0) {
      return std::unexpected(symbol_fault("invalid last symbol", digits[group + count - 1], group + count - 1));
    }
    for (std::size_t i = 0; i < produced; ++i) bytes.push_back(static_cast<char>(bits >> (16 - 8 * i) & 0xFF));
  }
  return bytes;
}

std::string base64_encode(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t bits = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                               static_cast<unsigned char>(bytes[i + 2]);
    text += kAlphabet[bits >> 18 & 63];
    text += kAlphabet[bits >> 12 & 63];
    text += kAlphabet[bits >> 6 & 63];
    text += kAlphabet[bits & 63];
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t bits = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) bits |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    text += kAlphabet[bits >> 18 & 63];
    text += kAlphabet[bits >> 12 & 63];
    // One leftover byte gives two symbols and "==", two give three symbols and "=".
    text += rest == 2 ? kAlphabet[bits >> 6 & 63] : '=';
    text += '=';
  }
  return text;
}

}  // namespace quelto
