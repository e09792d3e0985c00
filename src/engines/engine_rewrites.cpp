/*
 * Edits two downloaded files as plain text so that their references lead to local copies.
 */
#include "engines/engine_rewrites.h"

#include <re2/re2.h>

#include "strings/replace.h"
#include "strings/utf8.h"

namespace quelto {

std::string rewrite_katex_css(std::string_view css) {
  std::string text = replaced_all(utf8_lossy(css), "url(fonts/", "url(/_static/katex/fonts/");
  text = replaced_all(text, "?#iefix", "");
  // Runs after the addresses are changed, since it looks for the local path. The leading comma
  // spares the first source, and the closing quote after woff keeps "woff2" from matching.
  static const RE2 alternative(R"re(,url\(/_static/katex/fonts/[^)]+\)\s*format\("(?:woff|truetype)"\))re");
  RE2::GlobalReplace(&text, alternative, "");
  return text;
}

std::expected<std::string, std::string> rewrite_visimer_dom(std::string_view module) {
  if (!is_valid_utf8(module)) return std::unexpected("dom.js 非 UTF-8 内容");
  constexpr std::string_view bare = "from \"@visimer/core\"";
  // Without this test a module with another import form would be returned unchanged as a success.
  if (module.find(bare) == std::string_view::npos)
    return std::unexpected("dom.js 内容校验失败：未找到 @visimer/core 裸导入");
  return replaced_all(module, bare, "from \"./core.js\"");
}

}  // namespace quelto
