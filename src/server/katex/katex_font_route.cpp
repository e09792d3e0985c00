#include "server/katex/katex_font_route.h"

#include "engines/engine_catalogue.h"
#include "server/cached_file.h"

namespace quelto {

namespace {

// The font's media type, or empty for a name that is not a font file name.
std::string_view font_type(std::string_view font) {
  if (font.empty() || font.find("..") != std::string_view::npos || font.find_first_of("/\\") != std::string_view::npos)
    return {};
  if (font.ends_with(".woff2")) return "font/woff2";
  if (font.ends_with(".woff")) return "font/woff";
  if (font.ends_with(".ttf")) return "font/ttf";
  return {};
}

}  // namespace

Response serve_katex_font(std::string_view font) {
  const std::string_view type = font_type(font);
  if (type.empty()) return Response::text(404, "not found");
  return serve_cached_file(katex_fonts_dir() / font, {type, "public, max-age=31536000", "font not found"});
}

}  // namespace quelto
