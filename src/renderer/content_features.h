#pragma once
#include <cstdint>
#include <string_view>

namespace quelto {

// What a rendered document contains, so a page loads only the front-end engines it needs.
enum ContentFeature : std::uint32_t {
  kHasLanguageClass = 0x1,        // class="language-
  kHasCodeBlock = 0x100,          // both "<pre" and "<code"
  kHasMermaid = 0x10000,          // language-mermaid
  kHasMath = 0x1000000,           // <x-equation
};

std::uint32_t content_features(std::string_view html);

}  // namespace quelto
