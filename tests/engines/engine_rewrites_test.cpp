/*
 * Checks two text rewrites of engine files and the list of dismissed engine prompts, each by exact
 * comparison with the expected result.
 */
#include "engines/engine_rewrites.h"

#include <gtest/gtest.h>

#include "engines/engine_dismissal.h"

namespace quelto {
namespace {

TEST(EngineRewrites, KatexSheetKeepsOnlyTheLocalWoff2Source) {
  const std::string face =
      "@font-face{font-family:KaTeX_Main;src:url(fonts/"
      "KaTeX_Main-Regular.woff2) format(\"woff2\"),"
      "url(fonts/KaTeX_Main-Regular.woff) "
      "format(\"woff\"),url(fonts/KaTeX_Main-Regular.ttf?#iefix)  "
      "format(\"truetype\")}";
  EXPECT_EQ(rewrite_katex_css(face),
            "@font-face{font-family:KaTeX_Main;src:url(/_static/katex/fonts/"
            "KaTeX_Main-Regular.woff2) "
            "format(\"woff2\")}");
  // A byte that is not valid UTF-8 is replaced by U+FFFD (ef bf bd) and the sheet is still
  // returned, whereas the dom.js rewrite below reports an error.
  EXPECT_EQ(rewrite_katex_css("a\xff{}"), "a\xef\xbf\xbd{}");
}

TEST(EngineRewrites, VisimerDomImportsItsSiblingCore) {
  auto rewritten = rewrite_visimer_dom("import{a}from \"@visimer/core\";import{b}from \"@visimer/core\";");
  ASSERT_TRUE(rewritten.has_value());
  EXPECT_EQ(*rewritten, "import{a}from \"./core.js\";import{b}from \"./core.js\";");
  // The quotes belong to the text that is looked for, so a single-quoted import counts as not
  // found.
  EXPECT_EQ(rewrite_visimer_dom("import{a}from '@visimer/core';").error(),
            "dom.js 内容校验失败：未找到 @visimer/core 裸导入");
  // The import is present but the text ends in half a two-byte sequence, so the encoding error has
  // to win.
  EXPECT_EQ(rewrite_visimer_dom("from \"@visimer/core\"\xc3").error(), "dom.js 非 UTF-8 内容");
}

TEST(EngineDismissal, ListKeepsOneEntryAndClearsEveryCopy) {
  AppConfig config;
  config.ui.engine_prompt_dismissed = {"mermaid"};
  set_engine_dismissed("katex", true, config);
  set_engine_dismissed("katex", true, config);
  EXPECT_EQ(config.ui.engine_prompt_dismissed, (std::vector<std::string>{"mermaid", "katex"}));
  // Two copies are set by hand, because the calls above show that dismissing twice adds only one.
  config.ui.engine_prompt_dismissed = {"katex", "mermaid", "katex"};
  set_engine_dismissed("katex", false, config);
  EXPECT_EQ(config.ui.engine_prompt_dismissed, (std::vector<std::string>{"mermaid"}));
}

}  // namespace
}  // namespace quelto
