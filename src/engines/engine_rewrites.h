#pragma once
// Files changed before they are cached, so that they load their parts from the
// local routes.
#include <expected>
#include <string>
#include <string_view>

namespace quelto {

// KaTeX's style sheet: font addresses point at /_static/katex/fonts/, and each
// font face keeps only its first (woff2) source, the only one the cache holds.
// Invalid UTF-8 becomes U+FFFD.
std::string rewrite_katex_css(std::string_view css);

// visimer's DOM module imports its core from the sibling file instead of the
// bare package name. Fails with the message of the reply when the body is not
// UTF-8 or holds no such import.
[[nodiscard]] std::expected<std::string, std::string> rewrite_visimer_dom(std::string_view module);

}  // namespace quelto
