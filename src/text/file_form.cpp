#include "text/file_form.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "strings/utf8.h"
#include "text/gb18030.h"
#include "text/utf16.h"

namespace quelto {
namespace {

// Calls `write` with each scalar value of the valid UTF-8 text; stops at the first it refuses and
// gives that value.
template <class Write>
std::optional<char32_t> for_each_code_point(std::string_view text, Write write) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t at = 0; at < length;) {
    UChar32 code_point = 0;
    U8_NEXT(bytes, at, length, code_point);
    if (!write(static_cast<char32_t>(code_point))) return static_cast<char32_t>(code_point);
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::string, std::string> in_file_form(std::string_view file_bytes, std::string text) {
  constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
  if (file_bytes.starts_with(utf8_mark)) return text.insert(0, utf8_mark);
  if (is_valid_utf8(file_bytes)) return text;
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 2 + 2);
  for (const auto& [mark, order] : {std::pair{std::string_view("\xFE\xFF"), ByteOrder::big_endian},
                                    std::pair{std::string_view("\xFF\xFE"), ByteOrder::little_endian}}) {
    if (!file_bytes.starts_with(mark)) continue;
    bytes += mark;
    for_each_code_point(text, [&](char32_t code_point) {
      append_utf16(bytes, code_point, order);
      return true;
    });
    return bytes;
  }
  const auto refused =
      for_each_code_point(text, [&](char32_t code_point) { return append_gb18030(bytes, code_point); });
  if (refused) {
    return std::unexpected(fmt::format("gb18030 has no bytes for U+{:04X}", static_cast<std::uint32_t>(*refused)));
  }
  return bytes;
}

}  // namespace quelto
