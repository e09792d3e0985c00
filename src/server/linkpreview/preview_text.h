#pragma once
// Text cleaning shared by the previews of web pages and local files.
#include <cstddef>
#include <string>
#include <string_view>

#include "server/http_types.h"

namespace quelto {

// The runs of non-white-space characters (Unicode white space) joined by single blanks.
std::string collapse_whitespace(std::string_view text);

// The first `count` characters; "…" appended when the text had more.
std::string truncate_chars(std::string_view text, std::size_t count);

// Character references replaced: numeric ones that name a scalar value, and a few names
// ("amp", "lt", "gt", "quot", "apos", "nbsp", "hellip", dashes, quotes, "middot", "bull").
std::string decode_html_entities(std::string_view text);

// The 400 answer {"error": text}.
Response preview_error(std::string_view error);

}  // namespace quelto
