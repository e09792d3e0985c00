#pragma once
// One walk over HTML that applies several rewrites, writing the result into the HTML's own buffer
// while it fits there: large documents are not copied once per rewrite.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quelto {

struct HtmlRewrite {
  std::string_view opener;  // every match starts with this text
  // Appends the replacement of a match at `at` to `out` and returns the offset after the replaced
  // text; nullopt when the text at `at` is no match and stays as it is (nothing appended).
  std::optional<std::size_t> (*replace)(std::string_view html, std::size_t at, std::string& out);
};

// `html` with the matches of every rewrite replaced, earliest first. Text that a replacement consumed
// is not searched again, and a match holding a match of an earlier rewrite in the list is left alone:
// the result equals applying the rewrites one after another in list order whenever no replacement
// creates a match of a later rewrite and an earlier replacement inside a match always breaks it.
std::string rewrite_html(std::string html, std::span<const HtmlRewrite> rewrites);

}  // namespace quelto
