#include "text/file_form.h"

#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "strings/utf8.h"
#include "text/gb18030.h"
#include "text/utf16.h"

namespace quelto {

std::expected<std::string, std::string> in_file_form(std::string_view file_bytes, std::string_view text) {
  constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
  if (file_bytes.starts_with(utf8_mark)) return std::string(utf8_mark) + std::string(text);
  if (is_valid_utf8(file_bytes)) return std::string(text);
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 2 + 2);
  for (const auto& [mark, order] : {std::pair{std::string_view("\xFE\xFF"), ByteOrder::big_endian},
                                    std::pair{std::string_view("\xFF\xFE"), ByteOrder::little_endian}}) {
    if (!file_bytes.starts_with(mark)) continue;
    bytes += mark;
    for (std::size_t at = 0; at < text.size();) append_utf16(bytes, next_code_point(text, at), order);
    return bytes;
  }
  for (std::size_t at = 0; at < text.size();) {
    const char32_t code_point = next_code_point(text, at);
    if (!append_gb18030(bytes, code_point)) {
      return std::unexpected(fmt::format("gb18030 has no bytes for U+{:04X}", static_cast<std::uint32_t>(code_point)));
    }
  }
  return bytes;
}

}  // namespace quelto
