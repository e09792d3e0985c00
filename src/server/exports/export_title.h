#pragma once
// The title of an exported page: a browser shows it on the tab and in its history.
#include <filesystem>
#include <string>

namespace quelto {

// `html` (a rendered document) with its empty <title> filled: the text of its first top-level
// heading, else the document's file name without its extension. A title the document set (its
// front matter) stays.
std::string with_document_title(std::string html, const std::filesystem::path& document);

}  // namespace quelto
