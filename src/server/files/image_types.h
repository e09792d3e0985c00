#pragma once
// The image types a document may show from the disk, and the extension rule that picks them.
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// Lower-cased text after the last '.' of the last path component; none when that component has no
// '.' or starts with its only one (".png").
std::string path_extension(std::string_view path);

// The content type of a served image extension. `avif` is served by /_img only.
std::optional<std::string_view> image_content_type(std::string_view extension, bool with_avif);

}  // namespace quelto
