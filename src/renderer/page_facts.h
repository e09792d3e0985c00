#pragma once
// What serving a rendered document needs to know of its whole text, found once per text: a large
// document is not searched again on each request for its page, and the first request finds the
// facts ready when they were looked up right after the render.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "renderer/html_rewrites.h"

namespace quelto {

struct PageFacts {
  std::uint32_t features = 0;             // `content_features` of the text
  std::vector<ImgSrcValue> image_sources;  // `img_src_values` of the text
};

// The facts of this text, kept for as long as the text lives.
[[nodiscard]] PageFacts page_facts(const std::shared_ptr<const std::string>& html);

// The text as a page shows it: the text itself, or, when local image sources must name the image
// route, the one copy that rewrites them. `facts`: this text's.
[[nodiscard]] std::shared_ptr<const std::string> with_image_routes(
    const std::shared_ptr<const std::string>& html, const PageFacts& facts,
    const std::optional<std::filesystem::path>& document_folder);

}  // namespace quelto
