/*
 * Maps a path to its lower-cased extension and an extension to a content type, giving nothing for
 * types outside the table.
 */
#include "server/files/image_types.h"

#include <array>
#include <utility>

#include "links/wiki_targets.h"
#include "strings/unicode_case.h"

namespace quelto {

std::string path_extension(std::string_view path) { return unicode_lower(link_extension(path)); }

// The comparison is exact, so pass the result of path_extension: "png" matches, "PNG" does not.
// Without with_avif, "avif" is treated like an unknown extension.
std::optional<std::string_view> image_content_type(std::string_view extension, bool with_avif) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTypes{{
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"svg", "image/svg+xml"},
      {"webp", "image/webp"},
      {"bmp", "image/bmp"},
      {"ico", "image/x-icon"},
      {"avif", "image/avif"},
  }};
  for (const auto& [name, type] : kTypes) {
    if (name == extension) return (name == "avif" && !with_avif) ? std::nullopt : std::optional(type);
  }
  return std::nullopt;
}

}  // namespace quelto
