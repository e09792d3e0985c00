#pragma once
// Content checks of the two single-file engines: a mirror's error page or a cut
// file must not be cached as the engine. The body is judged as bytes; each
// marker must lie wholly inside its window.
#include <string_view>

namespace quelto {

// At least 600,000 bytes; begins with "/*! Pele "; ";var pele=(()=>{" inside
// the first 512 bytes and
// "})();" inside the last 64.
bool validate_pele(std::string_view body);

// At least 2,000,000 bytes; begins with the esbuild banner of the mermaid
// bundle; the closing global assignment inside the last 200 bytes.
bool validate_mermaid(std::string_view body);

}  // namespace quelto
