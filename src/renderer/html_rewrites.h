#pragma once
// Passes over the engine's HTML: source-line markers to attributes, wiki embeds to images or
// embed links, and local image sources to the server's image route.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "strings/find_text.h"

namespace quelto {

// "<!--__QUELTO_SL:N__-->" + white space + "<tag" becomes "<tag data-md-line="N"".
std::string apply_source_line_attrs(std::string_view html);

// `apply_source_line_attrs` over HTML that arrives in pieces: each is taken in as it comes, while its
// bytes are still in the cache, and a marker whose match could change with the bytes that follow
// waits for them.
class SourceLineAttrs {
 public:
  // Appends `piece` to `html`, its markers made attributes.
  void append(std::string& html, std::string_view piece);
  // Appends what still waits: the HTML is complete.
  void finish(std::string& html);

 private:
  std::optional<TextFinder> markers_;  // its search chosen by the first piece
  std::string waiting_;                // from a marker the last piece cut off
};

std::string rewrite_wikiembeds(std::string html);

std::string rewrite_img_srcs(std::string_view html, const std::optional<std::filesystem::path>& document_folder);

// Whether a lower-case extension names an image the image route serves.
bool is_resolved_img_ext(std::string_view lower_extension);

}  // namespace quelto
