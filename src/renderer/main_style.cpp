/*
 * Hands out the embedded main stylesheet whole, wrapped in a style element, or cut from one marker
 * up to another.
 */
#include "renderer/main_style.h"

#include "embedded_assets.h"

namespace quelto {

std::string_view main_stylesheet() { return find_embedded_asset("preview/style/main.css").value_or(""); }

std::string main_style_block() {
  const std::string_view sheet = main_stylesheet();
  std::string block;
  block.reserve(sheet.size() + 32);
  block += "\r\n<style>\r\n";
  block += sheet;
  block += "\n</style>\r\n";
  return block;
}

std::string_view welcome_theme_vars_css(std::string_view begin_marker, std::string_view end_marker) {
  const std::string_view sheet = main_stylesheet();
  const std::size_t begin = sheet.find(begin_marker);
  if (begin == std::string_view::npos) return {};
  // Searching from the begin marker skips any end marker that stands earlier; the result still
  // includes the begin marker.
  const std::size_t end = sheet.find(end_marker, begin);
  if (end == std::string_view::npos) return {};
  return sheet.substr(begin, end - begin);
}

}  // namespace quelto
