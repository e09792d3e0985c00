#pragma once
// A fetched page's text and the two things its preview shows: title and description.
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// The body as UTF-8: a byte-order mark decides first, then a "charset=" (or "Charset=") parameter
// of the content type, then a charset named in the first 2048 bytes, else UTF-8. Malformed bytes
// become U+FFFD.
std::string decode_page(std::string_view body, std::string_view content_type);

struct PageMetadata {
  std::optional<std::string> title;  // at most 160 characters and "…"
  std::optional<std::string> desc;   // at most 240 characters and "…"; "description" before "og:description"
};

PageMetadata page_metadata(std::string_view html);

}  // namespace quelto
