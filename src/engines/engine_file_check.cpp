#include "engines/engine_file_check.h"

#include <cstdint>

#include "strings/utf8.h"

namespace quelto {

namespace {

std::uint32_t big_endian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint16_t big_endian16(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
  return static_cast<std::uint16_t>(byte(at) << 8 | byte(at + 1));
}

bool plausible_text(std::string_view body) {
  if (!is_valid_utf8(body) || body.find('\0') != std::string_view::npos) return false;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  const std::size_t first = body.find_first_not_of(" \t\r\n\f");
  return first != std::string_view::npos && body[first] != '<';
}

// WOFF and WOFF2 declare the whole file's length at offset 8: a cut body is shorter.
bool plausible_woff(std::string_view body, std::string_view signature, std::size_t header_size) {
  return body.size() >= header_size && body.starts_with(signature) && big_endian32(body, 8) == body.size();
}

// A TrueType or OpenType file: every table its directory lists lies inside the body.
bool plausible_sfnt(std::string_view body) {
  constexpr std::size_t kDirectoryAt = 12;
  constexpr std::size_t kRecordSize = 16;
  if (body.size() < kDirectoryAt) return false;
  const std::uint32_t version = big_endian32(body, 0);
  if (version != 0x00010000 && !body.starts_with("true") && !body.starts_with("OTTO")) return false;
  const std::size_t tables = big_endian16(body, 4);
  if (tables == 0 || kDirectoryAt + tables * kRecordSize > body.size()) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = kDirectoryAt + i * kRecordSize;
    const std::uint64_t end = std::uint64_t{big_endian32(body, record + 8)} + big_endian32(body, record + 12);
    if (end > body.size()) return false;
  }
  return true;
}

}  // namespace

bool engine_file_plausible(std::string_view name, std::string_view body) {
  if (body.empty()) return false;
  if (name.ends_with(".js") || name.ends_with(".css")) return plausible_text(body);
  if (name.ends_with(".woff2")) return plausible_woff(body, "wOF2", 48);
  if (name.ends_with(".woff")) return plausible_woff(body, "wOFF", 44);
  if (name.ends_with(".ttf")) return plausible_sfnt(body);
  return false;
}

}  // namespace quelto
