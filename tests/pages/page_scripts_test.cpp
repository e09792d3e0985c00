#include "pages/page_scripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "embedded_assets.h"

namespace quelto {
namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Page scripts and style sheets are placed verbatim into their elements. A closing tag inside one
// ends the element early (the rest shows as page text), a comment opener changes how the browser
// looks for the end of a script, and page assembly inserts before every closing body tag.
TEST(PageScripts, NoEmbeddedScriptOrStyleCanEndItsElement) {
  for (std::size_t i = 0; i < kPageScriptCount; ++i) {
    const auto script = static_cast<PageScript>(i);
    const std::string text = lowered(page_script_text(script));
    SCOPED_TRACE(page_script_name(script));
    for (std::string_view banned : {"</script", "</body", "<!--"}) {
      EXPECT_EQ(text.find(banned), std::string::npos) << banned;
    }
  }
  for (const EmbeddedAsset& asset : embedded_assets()) {
    if (!asset.path.starts_with("preview/style/")) continue;
    EXPECT_EQ(lowered(asset.data).find("</style"), std::string::npos) << asset.path;
  }
}

// The common UI script is made of the files of its folder: each one belongs to it, at its place in the
// list, so a file added or renamed there is not silently left out of the page.
TEST(PageScripts, TheCommonUiHoldsEveryFileOfItsFolder) {
  const std::string text = page_script_text(PageScript::common_ui);
  int parts = 0;
  for (const EmbeddedAsset& asset : embedded_assets()) {
    if (!asset.path.starts_with("preview/scripts/common-ui/")) continue;
    ++parts;
    const std::string_view first_line = asset.data.substr(0, asset.data.find('\n'));
    EXPECT_NE(text.find(first_line), std::string::npos) << asset.path;
  }
  EXPECT_GT(parts, 1);
  EXPECT_TRUE(text.starts_with("// The common UI's building blocks"));
  EXPECT_EQ(text.find("{{"), std::string::npos) << "a placeholder left unfilled";
}

}  // namespace
}  // namespace quelto
