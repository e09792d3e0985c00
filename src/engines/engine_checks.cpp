/*
 * Judges a downloaded body by its size, its opening and a marker near its end, so a file cut short
 * fails even when its start is right.
 */
#include "engines/engine_checks.h"

namespace quelto {

namespace {

std::string_view head(std::string_view body, std::size_t bytes) { return body.substr(0, bytes); }
std::string_view tail(std::string_view body, std::size_t bytes) {
  // The min keeps the offset from wrapping when the body is shorter than the window.
  return body.substr(body.size() - std::min(bytes, body.size()));
}

bool holds(std::string_view window, std::string_view marker) { return window.find(marker) != std::string_view::npos; }

}  // namespace

bool validate_pele(std::string_view body) {
  // The second marker has 16 bytes, so it must start at offset 496 or earlier.
  return body.size() >= 600'000 && body.starts_with("/*! Pele ") && holds(head(body, 512), ";var pele=(()=>{") &&
         holds(tail(body, 64), "})();");
}

bool validate_mermaid(std::string_view body) {
  return body.size() >= 2'000'000 && body.starts_with("\"use strict\";var __esbuild_esm_mermaid_nm") &&
         holds(tail(body, 200),
               "globalThis[\"mermaid\"] = "
               "globalThis.__esbuild_esm_mermaid_nm[\"mermaid\"].default;");
}

}  // namespace quelto
