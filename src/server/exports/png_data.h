#pragma once
// The PNG image a page drew and sent as Base64 text, checked before any dialog is shown.
#include <expected>
#include <string>
#include <string_view>

namespace quelto {

// The image's bytes: the text after its first comma (a data-URL prefix dropped), trimmed, decoded as
// strict standard Base64 and starting with the PNG signature. Otherwise the reply's error text:
// "图片数据不是合法 base64: " + the decoder's fault, or "图片数据不是 PNG".
[[nodiscard]] std::expected<std::string, std::string> png_from_data(std::string_view data);

}  // namespace quelto
