#include "pages/shared_assets.h"

#include <gtest/gtest.h>

#include "i18n/i18n.h"
#include "pages/page_scripts.h"
#include "renderer/main_style.h"

namespace quelto {
namespace {

using enum PageScript;

// The shared assets hold the scripts of the tab's page in its order, the live-reload script first,
// each run on its own: one that fails at its start stops none after it.
TEST(SharedAssets, HoldTheTabPagesScriptsEachOnItsOwn) {
  const auto first = shared_asset_file("tab-first.js");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->content_type, "application/javascript; charset=utf-8");
  EXPECT_TRUE(first->text.starts_with("try {\r\n" + page_script_text(event_stream) + "\r\n} catch (e) {"));
  std::size_t previous = 0;
  for (const PageScript script : {live_reload, common_ui, titlebar, find_bar, outline, reading_refresh, highlight_source, engine_prompt}) {
    const std::size_t at = first->text.find(page_script_text(script));
    ASSERT_NE(at, std::string::npos) << page_script_name(script);
    EXPECT_GT(at, previous) << page_script_name(script);
    previous = at;
  }
  EXPECT_EQ(first->text.find(page_script_text(settings_panel)), std::string::npos);
  EXPECT_NE(shared_asset_file("preview-first.js")->text.find(page_script_text(settings_panel)), std::string::npos);
  EXPECT_TRUE(shared_asset_file("tab-last.js")->text.ends_with(page_script_text(lazy_stub) +
                                                              "\r\n} catch (e) { setTimeout(function () { throw e; }); }\r\n"));
  EXPECT_EQ(shared_asset_file("main.css")->text, main_stylesheet());
  EXPECT_EQ(shared_asset_file("main.css")->content_type, "text/css; charset=utf-8");
  EXPECT_FALSE(shared_asset_file("edit.js"));
}

// An address names the text's digest: the strings (and the common UI's edition label) follow the
// language, so a page of another language asks for other addresses.
TEST(SharedAssets, TheLanguagesTextsHaveTheirOwnAddresses) {
  const Language before = current_language();
  set_language(Language::en);
  const auto english = shared_asset_file("strings.js");
  const std::string english_element = shared_asset_element(SharedAsset::strings);
  set_language(Language::ja);
  const auto japanese = shared_asset_file("strings.js");
  EXPECT_NE(english->digest, japanese->digest);
  EXPECT_TRUE(japanese->text.ends_with(";window.__lang=\"ja\";document.documentElement.lang=\"ja\";"));
  EXPECT_NE(shared_asset_element(SharedAsset::strings), english_element);
  EXPECT_NE(shared_asset_element(SharedAsset::strings).find("/_page/strings.js?v=" + japanese->digest + "\""),
            std::string::npos);
  const std::string japanese_head = shared_asset_file("head.js")->digest;
  set_language(Language::en);
  EXPECT_EQ(shared_asset_file("head.js")->digest, japanese_head);  // no text of the language in it
  set_language(before);
}

}  // namespace
}  // namespace quelto
