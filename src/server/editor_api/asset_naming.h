#pragma once
// How a pasted file is named beside the document and what the editor inserts for it, from the name
// and MIME type the page sent. The page's name only ever supplies texts and an extension, never a
// part of the stored file's path.
#include <string>
#include <string_view>

namespace quelto {

struct AssetNaming {
  std::string prefix;     // "img" for an image, "file" otherwise
  std::string extension;  // ASCII letters and digits only, never empty
  bool is_image = false;
  std::string display;    // the link text of a file
  std::string alt;        // the alt text of an image
};

// `name` is the page's file name, already percent-decoded; `mime` the type as the page sent it.
AssetNaming name_asset(std::string_view name, std::string_view mime);

}  // namespace quelto
