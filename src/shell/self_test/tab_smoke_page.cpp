/*
 * Builds the test page as HTML and packs it into a percent-encoded address. The script that sets
 * the globals stands before the body, so the body's own scripts can read them.
 */
#include "shell/self_test/tab_smoke_page.h"

#include <fmt/format.h>

#include "embedded_assets.h"

namespace quelto::smoke {

std::string smoke_page_html(std::size_t index, std::size_t count, bool auto_walk) {
  return fmt::format(
      "<!DOCTYPE html><html><head><meta charset='utf-8'><script>{}window.__SMOKE_IDX={};window.__SMOKE_COUNT={};"
      "</script>{}",
      auto_walk ? "window.__SMOKE_AUTO=1;" : "", index, count,
      find_embedded_asset("smoke/tab_smoke_body.html").value_or(""));
}

std::string smoke_page_url(std::size_t index, std::size_t count, bool auto_walk) {
  std::string url = "data:text/html;charset=utf-8,";
  for (const unsigned char c : smoke_page_html(index, count, auto_walk)) {
    // Only these characters stay as they are; a raw "#" would end the content. The unsigned byte
    // keeps the escape at two digits, as in "%E5" for 0xE5.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    url += plain ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
  }
  return url;
}

}  // namespace quelto::smoke
