#pragma once
// A walk over HTML that replaces the matches of one rewrite, writing the result into the HTML's own
// buffer while it fits there: a large document is not copied for a rewrite that finds little.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

struct HtmlRewrite {
  std::string_view opener;  // every match starts with this text
  // Appends the replacement of a match at `at` to `out` and returns the offset after the replaced
  // text; nullopt when the text at `at` is no match and stays as it is (nothing appended).
  std::optional<std::size_t> (*replace)(std::string_view html, std::size_t at, std::string& out);
};

// `html` with the matches of the rewrite replaced, left to right; text that a replacement consumed is
// not searched again.
std::string rewrite_html(std::string html, const HtmlRewrite& rewrite);

}  // namespace quelto
