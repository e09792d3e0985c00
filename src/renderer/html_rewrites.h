#pragma once
// Passes over the engine's HTML: source-line markers to attributes, wiki embeds to images or
// embed links, and local image sources to the server's image route.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// "<!--__QUELTO_SL:N__-->" + white space + "<tag" becomes "<tag data-md-line="N"".
std::string apply_source_line_attrs(std::string html);

std::string rewrite_wikiembeds(std::string html);

std::string rewrite_img_srcs(std::string_view html, const std::optional<std::filesystem::path>& document_folder);

// Whether a lower-case extension names an image the image route serves.
bool is_resolved_img_ext(std::string_view lower_extension);

}  // namespace quelto
