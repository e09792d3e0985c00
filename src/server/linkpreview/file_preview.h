#pragma once
// GET /_linkpreview/file?href=: what a local link of the tab's document points to.
#include <filesystem>
#include <string_view>

#include "server/http_types.h"

namespace quelto {

// The answer for a link of `document`: 400 without a link, 404 {"kind":"missing"} when it names
// no file, else kind, path, name, dir, size and an excerpt for Markdown and text files.
Response file_link_preview(const std::filesystem::path& document, std::string_view href);

}  // namespace quelto
