/*
 * Peels the transport text off an image in steps, each of which can only narrow or reject the
 * data.
 */
#include "server/exports/png_data.h"

#include "strings/unicode_space.h"
#include "util/base64.h"

namespace quelto {

std::expected<std::string, std::string> png_from_data(std::string_view data) {
  constexpr std::string_view kSignature = "\x89PNG\r\n\x1A\n";
  // Text without a comma is taken whole as Base64, so the data-URL prefix is optional.
  if (const std::size_t comma = data.find(','); comma != std::string_view::npos) data.remove_prefix(comma + 1);
  auto bytes = base64_decode(trim_unicode(data));
  if (!bytes) return std::unexpected("图片数据不是合法 base64: " + bytes.error());
  if (!bytes->starts_with(kSignature)) return std::unexpected(std::string("图片数据不是 PNG"));
  return std::move(*bytes);
}

}  // namespace quelto
