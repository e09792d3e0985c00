#pragma once
// The local images of an exported page written into it as data URIs, so the file shows them anywhere.
#include <filesystem>
#include <string>
#include <string_view>

namespace quelto {

// Every double-quoted src of a lower-case img tag that names a local image of a known type (beside
// the base folder, absolute, or a file:// URL; a fragment dropped) becomes "data:<type>;base64,...".
// A bare file name missing beside the document is searched for by name, all such names in one walk.
// Remote, protocol-relative and data: sources, and images that cannot be read, stay as they are.
std::string inline_local_images(std::string_view html, const std::filesystem::path& base_folder);

}  // namespace quelto
