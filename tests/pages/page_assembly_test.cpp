/*
 * Builds pages with assemble_page from small HTML documents and looks in the resulting text for
 * what was placed, where, and in which order. A page with default options refers to the shared
 * assets by address, while one with live reload and lazy loading off carries scripts and styles
 * inline. expanded() turns the first form into something that can be searched like the second, so
 * one table of variants covers both. The remaining tests cover the head's order, documents with
 * missing or repeated end tags, and values and nonces in script elements.
 */
#include "pages/page_assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "i18n/i18n.h"
#include "pages/page_scripts.h"
#include "pages/shared_assets.h"
#include "renderer/main_style.h"

namespace quelto {
namespace {

using enum PageScript;

// Nothing here needs a diagram, math or code engine, so a tab page made from it must leave the
// three engine loaders out. The class on the body tag and the newline after it let tests show that
// the tag is kept whole.
constexpr std::string_view kDocument =
    "<!DOCTYPE html>\n<html>\n<head>\n<title>t</title>\n</head>\n<body class=\"doc\">\n<p>a</p>\n</body>\n</html>\n";
// Holds a mermaid code block and an equation: the second variant expects the mermaid, katex and
// highlight loaders because of them, right after engine_prompt, and otherwise the same list as the
// plain document.
constexpr std::string_view kEngineDocument =
    "<html><head></head><body><pre><code class=\"language-mermaid\">x</code></pre><x-equation>y</x-equation>"
    "</body></html>";

// Each placed script of the variant, in page order. The common UI script is formatted per page and
// checked on its own.
struct Variant {
  // Shown by SCOPED_TRACE, so a failure inside the shared loop tells which variant it belongs to.
  const char* name;
  PageOptions options;
  std::string_view html;
  // The order counts: each script must be found at a greater offset than the one before it. A
  // block script missing from this list must be absent from the page, unless it is one of the four
  // head scripts.
  std::vector<PageScript> scripts;
};

// The edit preview gains the settings scripts and mindmap but loses source_views, version_history
// and highlight_source. The output file has the editing scripts and none for live reload, and it
// carries the engine loaders even for the plain document, since its list does not depend on the
// content.
const Variant kVariants[] = {
    {"tab page, plain document",
     {.live_reload = true, .not_edit_preview = true, .lazy = true},
     kDocument,
     {key_hold, chrome_skeleton, event_stream, live_reload, titlebar, source_views, version_history, find_bar, wordcount, smooth_scroll,
      link_preview, link_address, outline, heading_fold, reading_position, scrollbars, reading_refresh, highlight_source, engine_prompt, zoom_fonts, html_to_md, rich_copy,
      table_viewer, table_widths, image_viewer, diagram_export, ext_loader, lazy_stub}},
    {"tab page, diagram, math and code",
     {.live_reload = true, .not_edit_preview = true, .lazy = true},
     kEngineDocument,
     {key_hold, chrome_skeleton, event_stream, live_reload, titlebar, source_views, version_history, find_bar, wordcount, smooth_scroll,
      link_preview, link_address, outline, heading_fold, reading_position, scrollbars, reading_refresh, highlight_source, engine_prompt, mermaid_loader, katex_loader,
      highlight_loader, zoom_fonts, html_to_md, rich_copy, table_viewer, table_widths, image_viewer, diagram_export, ext_loader, lazy_stub}},
    {"edit preview",
     {.live_reload = true, .not_edit_preview = false, .lazy = true},
     kDocument,
     {key_hold, chrome_skeleton, event_stream, live_reload, titlebar, settings_panel, color_scheme_centre, css_vars_card, ext_settings, engine_settings, find_bar, wordcount,
      smooth_scroll, link_preview, link_address, outline, heading_fold, reading_position, scrollbars, reading_refresh, engine_prompt,
      zoom_fonts,
      html_to_md, rich_copy, table_viewer, table_widths, image_viewer, diagram_export, mindmap, ext_loader, lazy_stub}},
    {"output file",
     kOutputFilePage,
     kDocument,
     {titlebar, source_views, version_history, settings_panel, color_scheme_centre, css_vars_card, ext_settings, engine_settings, find_bar,
      wordcount, smooth_scroll, link_preview, link_address, outline, heading_fold, reading_position, scrollbars, reading_refresh, engine_prompt, mermaid_loader, katex_loader,
      highlight_loader, zoom_fonts, html_to_md, rich_copy, snippets, edit_mode, live_edit, edit_door, live_table, live_commands, live_toolbar, live_menu, live_gap, live_diagram,
      table_viewer, table_widths, image_viewer, diagram_export, mindmap}},
};

// The scripts checked for absence. One missing here could turn up in a wrong variant unnoticed, so
// a new block script belongs in this list as well as in the variants that place it. reload_only is
// in no variant's list and so must be absent from them all.
constexpr PageScript kBlockScripts[] = {
    i18n,          theme,          color_scheme,     corner_style,    titlebar,         chrome_skeleton, event_stream,
    live_reload,   reload_only,    reading_refresh, smooth_scroll,   reading_position, scrollbars,      heading_fold,    lazy_stub,
    find_bar,      wordcount,      link_preview,     link_address,    outline,          highlight_source, mermaid_loader,
    katex_loader,
    highlight_loader, zoom_fonts,  html_to_md,       rich_copy,       snippets,         edit_mode,       live_edit,
    edit_door,     live_table,    live_commands,  live_toolbar,     live_menu,       live_gap,         live_diagram,
    table_viewer,  table_widths,   image_viewer,     diagram_export,  mindmap,         settings_panel,   color_scheme_centre,
    css_vars_card, ext_settings,  engine_settings, ext_loader,    engine_prompt,   source_views,    version_history,
    key_hold,
};

// The page as the browser runs it: each element that loads a shared asset stands for the asset's text.
std::string expanded(std::string page) {
  // Only src attributes are followed. The main style sheet is loaded through href, so its link
  // stays as it is.
  for (std::size_t at = page.find("src=\"/_page/"); at != std::string::npos; at = page.find("src=\"/_page/", at)) {
    const std::size_t start = page.rfind("<script", at);
    // The 9 is the length of "</script>", so the whole element is replaced, end tag included.
    const std::size_t end = page.find("</script>", at) + 9;
    // The 12 is the length of the searched prefix, which puts this at the start of the file name.
    // The name runs up to the '?' before the digest: "/_page/main.css?v=..." would give
    // "main.css".
    const std::size_t name = at + 12;
    const auto file = shared_asset_file(page.substr(name, page.find('?', name) - name));
    // An unknown name removes the element, and the scripts expected from it are then reported as
    // not found.
    page.replace(start, end - start, file ? file->text : "");
    // The asset's text seldom has the length of the element it replaces, so the old offset no
    // longer fits; the search goes on from where the element began.
    at = start;
  }
  return page;
}

// Looks for the bare script text, not its element, so it matches inline blocks and expanded assets
// alike. An empty text would be found at 0, which is why callers first skip scripts whose cached
// block is empty.
std::size_t find_block(const std::string& page, PageScript script) { return page.find(page_script_text(script)); }

TEST(AssemblePage, EachVariantPlacesItsScriptsInOrder) {
  for (const Variant& variant : kVariants) {
    SCOPED_TRACE(variant.name);
    const std::string page = expanded(assemble_page(variant.html, variant.options).text);
    // Scripts whose files the program does not carry yet are left out and cannot be looked for.
    std::size_t previous = 0;
    for (PageScript script : variant.scripts) {
      if (cached_script_block(script).empty()) continue;
      const std::size_t at = find_block(page, script);
      ASSERT_NE(at, std::string::npos) << page_script_name(script);
      EXPECT_GT(at, previous) << page_script_name(script) << " out of order";
      previous = at;
    }
    // The last script placed must still be inside the body. An earlier "</body>" could belong to
    // the content, hence rfind.
    EXPECT_LT(previous, page.rfind("</body>"));
    for (PageScript script : kBlockScripts) {
      if (cached_script_block(script).empty() || std::ranges::find(variant.scripts, script) != variant.scripts.end()) {
        continue;
      }
      // These four go into the head of every variant and are not repeated in the lists. For theme
      // the text must be found (false == !true); for any other unlisted script it must not be
      // (true == !false).
      const bool head_script = script == i18n || script == theme || script == color_scheme || script == corner_style;
      EXPECT_EQ(find_block(page, script) == std::string::npos, !head_script) << page_script_name(script);
    }
  }
}

// Returns void because ASSERT_NE needs that. A failed ASSERT leaves only this helper, and the
// calling test goes on.
void expect_in_order(const std::string& page, const std::vector<std::string>& parts) {
  std::size_t previous = 0;
  for (const std::string& part : parts) {
    // The search starts at the previous match's first character, not after its end, so parts may
    // overlap, but none may start earlier than the one before it.
    const std::size_t at = page.find(part, previous);
    ASSERT_NE(at, std::string::npos) << part.substr(0, 60);
    previous = at;
  }
}

// A tab's page carries its values; the code and the style sheet every page shares come from the
// shared assets, named by their digests.
TEST(AssemblePage, ATabPageLoadsWhatEveryPageSharesFromTheSharedAssets) {
  // Only the settings are given; the defaults of the other options produce the page that loads
  // shared assets.
  const std::string page = assemble_page(kDocument, {.ui_settings = R"({"zoom_fs":1.5})"}).text;
  // The page's own values come before the shared elements, so they are already set when the shared
  // head scripts run.
  expect_in_order(page, {
      "window.__mdUiSettings={\"zoom_fs\":1.5};",
      "window.__mdEditorJsUrl='/_editorjs/editor.js';window.__mdEditorJsVersion='2.0.31';",
      shared_asset_element(SharedAsset::strings),
      shared_asset_element(SharedAsset::head_scripts),
      shared_asset_element(SharedAsset::main_style),
      "</head>",
      "<body class=\"doc\">" + shared_asset_element(SharedAsset::chrome_skeleton) + "\n<p>a</p>",
      shared_asset_element(SharedAsset::tab_first),
      shared_asset_element(SharedAsset::tab_last),
      "</body>",
  });
  EXPECT_EQ(page.find(main_stylesheet()), std::string::npos);
  EXPECT_EQ(page.find(page_script_text(titlebar)), std::string::npos);
  // Together with the two checks above, the small size shows that no large script or style text
  // was placed inline.
  EXPECT_LT(page.size(), 4096u);
  EXPECT_NE(shared_asset_element(SharedAsset::main_style).find(
                "<link rel=\"stylesheet\" href=\"/_page/main.css?v=" + shared_asset_file("main.css")->digest + "\">"),
            std::string::npos);
  // Once expanded, the seeds and the preset must come before the strings, theme and colour
  // scripts, all within the head.
  expect_in_order(expanded(page), {
      std::string(page_script(storage_seed)), std::string(page_script(shortcut_seed)),
      std::string(page_script(shortcut_preset)), std::string(page_script(i18n)), std::string(page_script(theme)),
      std::string(page_script(color_scheme)), std::string(page_script(corner_style)), "</head>"});
}

TEST(AssemblePage, TheOutputFileCarriesItsHeadInOrderBeforeTheHeadEnd) {
  // With both live_reload and lazy off, everything is inline.
  const std::string page = assemble_page(kDocument, {.live_reload = false, .ui_settings = R"({"zoom_fs":1.5})", .lazy = false}).text;
  // The settings and the storage seed share one script, joined by "\r\n", with the settings first.
  // Unlike in a tab page, the editor's address and version come after the head scripts.
  const std::vector<std::string> parts = {
      std::string("window.__mdUiSettings={\"zoom_fs\":1.5};\r\n") + std::string(page_script(storage_seed)),
      std::string(page_script(shortcut_seed)),
      std::string(page_script(shortcut_preset)),
      "window.__i18n={",
      "};window.__lang=\"" + std::string(current_lang_code()) + "\";document.documentElement.lang=\"" +
          std::string(current_lang_code()) + "\";",
      cached_script_block(i18n),
      cached_script_block(theme),
      cached_script_block(color_scheme),
      cached_script_block(corner_style),
      "window.__mdEditorJsUrl='/_editorjs/editor.js';window.__mdEditorJsVersion='2.0.31';",
      main_style_block(),
      "</head>",
      "<body class=\"doc\">\n<p>a</p>",
  };
  expect_in_order(page, parts);
  // A page of this kind must not depend on any address of the shared assets.
  EXPECT_EQ(page.find("/_page/"), std::string::npos);
}

TEST(AssemblePage, WithoutLiveReloadThereIsNoSkeletonNorEventStream) {
  const std::string page = assemble_page(kDocument, {.live_reload = false, .lazy = false}).text;
  // Empty blocks are skipped here too, since an empty text would be found in any page.
  for (PageScript script : {chrome_skeleton, event_stream, live_reload, reload_only}) {
    if (!cached_script_block(script).empty()) {
      EXPECT_EQ(find_block(page, script), std::string::npos);
    }
  }
  // The document's own newline directly follows the body tag, so nothing was inserted between
  // them.
  EXPECT_NE(page.find("<body class=\"doc\">\n<p>a</p>"), std::string::npos);
}

TEST(AssemblePage, DocumentShapesDecideWhereScriptsGo) {
  const std::string live = shared_asset_element(SharedAsset::tab_first);  // the live-reload script first
  const std::string skeleton = shared_asset_element(SharedAsset::chrome_skeleton);
  const std::string titlebar_block = shared_asset_element(SharedAsset::tab_last);
  const std::string main_style = shared_asset_element(SharedAsset::main_style);

  // A raw HTML block may carry its own "</body>" and "</head>": only the last and the first count.
  const std::string twice = assemble_page("<head></head><body><div></body></head></div></body>", {}).text;
  EXPECT_NE(twice.find("<div></body></head></div>"), std::string::npos);
  // The first and last match being the same means the element was placed exactly once.
  EXPECT_EQ(twice.find(live), twice.rfind(live));
  EXPECT_LT(twice.find(live), twice.rfind("</body>"));
  // Being after "</div>" rules out the "</body>" inside the div as the place of insertion.
  EXPECT_GT(twice.find(live), twice.find("</div>"));
  EXPECT_EQ(twice.find(main_style), twice.rfind(main_style));

  // A head but no body end: the reload-only subscriber follows the events from the head; the script
  // list has no place.
  const std::string head_only = assemble_page("<html><head></head><body><p>x</p>", {}).text;
  // find gives npos, the largest value, when the block is missing, so this comparison also fails
  // if it was not placed at all.
  EXPECT_LT(head_only.find(cached_script_block(event_stream) + cached_script_block(reload_only)), head_only.find("</head>"));
  EXPECT_EQ(head_only.find(live), std::string::npos);
  EXPECT_EQ(head_only.find(titlebar_block), std::string::npos);
  // The skeleton needs only the body's start tag, so it is placed even without an end tag.
  EXPECT_NE(head_only.find("<body>" + skeleton + "<p>x</p>"), std::string::npos);

  // Neither: wrapped in a minimal page.
  const std::string fragment = assemble_page("<p>x</p>", {}).text;
  EXPECT_TRUE(fragment.starts_with("<!DOCTYPE html><html><head><meta charset=\"UTF-8\">"));
  EXPECT_TRUE(fragment.ends_with(titlebar_block + "</body></html>"));
  // One search pins down the neighbours: the style is last in the head, the skeleton first in the
  // body, and the scripts directly follow the content.
  EXPECT_NE(fragment.find(main_style + "</head><body>" + skeleton + "<p>x</p>" + live), std::string::npos);
  EXPECT_LT(fragment.find(live), fragment.find(titlebar_block));

  // An empty body: the skeleton after the start tag, then the scripts before the end tag.
  const std::string empty = assemble_page("<head></head><body></body>", {}).text;
  EXPECT_NE(empty.find("<body>" + skeleton + live), std::string::npos);
}

TEST(AssemblePage, ValuesCannotEndTheirScriptAndEveryScriptOfOursCarriesTheNonce) {
  // The document brings two scripts of its own, one without a nonce and one with a made-up nonce.
  // Both must come through unchanged.
  const std::string html =
      "<html><head></head><body><script>window.pwned=1</script><script nonce=\"guess\">x()</script></body></html>";
  const NoncedPage page = assemble_page(html, {.ui_settings = R"({"toc_tab":"</script><script>alert(1)//"})"});
  EXPECT_NE(page.text.find(R"("toc_tab":"\u003c/script>\u003cscript>alert(1)//")"), std::string::npos);
  EXPECT_EQ(page.text.find("alert(1)//\"})</script>"), std::string::npos);

  const std::string stamped = page.stamped("N0NCE");
  std::size_t ours = 0;
  for (std::size_t at = stamped.find("<script"); at != std::string::npos; at = stamped.find("<script", at + 1)) {
    // The tag is taken up to and including its first '>', so it can be compared whole.
    const std::string_view tag = std::string_view(stamped).substr(at, stamped.find('>', at) - at + 1);
    if (tag == "<script>" || tag == "<script nonce=\"guess\">") continue;  // the document's own
    EXPECT_TRUE(tag == "<script nonce=\"N0NCE\">" || tag.starts_with("<script nonce=\"N0NCE\" src=\"/_page/")) << tag;
    ++ours;
  }
  // Without this count the loop would also pass on a page that holds no script of the program's.
  EXPECT_GT(ours, 5u);
  EXPECT_NE(stamped.find("<script>window.pwned=1</script>"), std::string::npos);
  // A slot left over would be an element whose nonce does not match the policy, and the browser
  // would refuse its script.
  EXPECT_EQ(stamped.find(nonce_slot()), std::string::npos);
}

}  // namespace
}  // namespace quelto
