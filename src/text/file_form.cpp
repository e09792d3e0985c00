#include "text/file_form.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "strings/utf8.h"
#include "text/body_cuts.h"
#include "text/gb18030.h"
#include "text/legacy_decode.h"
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

// Appends the valid UTF-8 text in the encoding; the first value gb18030 has no bytes for is refused.
std::optional<char32_t> append_encoded(std::string& out, LegacyEncoding encoding, std::string_view text) {
  switch (encoding) {
    case LegacyEncoding::utf8:
      out += text;
      return std::nullopt;
    case LegacyEncoding::utf16_big_endian:
    case LegacyEncoding::utf16_little_endian: {
      const ByteOrder order =
          encoding == LegacyEncoding::utf16_big_endian ? ByteOrder::big_endian : ByteOrder::little_endian;
      return for_each_code_point(text, [&](char32_t code_point) {
        append_utf16(out, code_point, order);
        return true;
      });
    }
    case LegacyEncoding::gb18030:
      break;
  }
  return for_each_code_point(text, [&](char32_t code_point) { return append_gb18030(out, code_point); });
}

std::size_t common_start(std::string_view a, std::string_view b) {
  return static_cast<std::size_t>(std::ranges::mismatch(a, b).in1 - a.begin());
}

std::size_t common_end(std::string_view a, std::string_view b) {
  const std::size_t most = std::min(a.size(), b.size());
  std::size_t size = 0;
  while (size < most && a[a.size() - 1 - size] == b[b.size() - 1 - size]) ++size;
  return size;
}

}  // namespace

std::expected<std::string, std::string> in_file_form(std::string_view file_bytes, std::string text) {
  constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
  if (is_valid_utf8(file_bytes)) return file_bytes.starts_with(utf8_mark) ? text.insert(0, utf8_mark) : text;
  const LegacyForm form = legacy_form(file_bytes);
  const std::string_view body = file_bytes.substr(form.mark_size);
  const std::string before = decode_in(form.encoding, body);
  if (before == text) return std::string(file_bytes);
  const std::size_t same_start = common_start(before, text);
  const std::size_t same_end = common_end(std::string_view(before).substr(same_start), std::string_view(text).substr(same_start));
  const KeptPart start = kept_start(form.encoding, body, same_start);
  const KeptPart end = kept_end(form.encoding, body, start.bytes, same_end);
  std::string bytes;
  bytes.reserve(file_bytes.size() + text.size() / 2);
  bytes += file_bytes.substr(0, form.mark_size + start.bytes);
  const std::string_view changed = std::string_view(text).substr(start.text, text.size() - start.text - end.text);
  if (const auto refused = append_encoded(bytes, form.encoding, changed)) {
    return std::unexpected(fmt::format("gb18030 has no bytes for U+{:04X}", static_cast<std::uint32_t>(*refused)));
  }
  bytes += body.substr(body.size() - end.bytes);
  assert(decode_with_gb18030_fallback(bytes) == text);
  return bytes;
}

}  // namespace quelto
