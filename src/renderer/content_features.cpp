#include "renderer/content_features.h"

#include "strings/find_text.h"

namespace quelto {

std::uint32_t content_features(std::string_view html) {
  // Each needle missing from a large page is a search of the whole page, on every page served.
  const auto has = [html](std::string_view needle) { return find_text(html, needle) != std::string_view::npos; };
  std::uint32_t mask = 0;
  if (has("class=\"language-")) mask |= kHasLanguageClass;
  if (has("<pre") && has("<code")) mask |= kHasCodeBlock;
  if (has("language-mermaid")) mask |= kHasMermaid;
  if (has("<x-equation")) mask |= kHasMath;
  return mask;
}

}  // namespace quelto
