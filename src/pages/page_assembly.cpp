#include "pages/page_assembly.h"

#include "i18n/i18n.h"
#include "pages/page_script_lists.h"
#include "pages/page_scripts.h"
#include "pages/script_text.h"
#include "pages/shared_assets.h"
#include "renderer/content_features.h"
#include "renderer/main_style.h"
#include "update/app_version.h"

namespace quelto {

namespace {

void append_editor_values(std::string& head) {
  append_value_script(head, {"window.__mdEditorJsUrl='/_editorjs/editor.js';window.__mdEditorJsVersion='",
                             kAppVersion, "';"});
}

// A tab's page: the values inline, the code and the style sheet from the shared assets.
std::string shared_head_block(std::string_view ui_settings) {
  std::string head;
  append_script_blocks(head, {PageScript::key_hold});  // first: no key reaches the browser from here on
  append_value_script(head, {"window.__mdUiSettings=", json_for_script(ui_settings), ";"});
  append_editor_values(head);
  head += shared_asset_element(SharedAsset::strings);
  head += shared_asset_element(SharedAsset::head_scripts);
  head += shared_asset_element(SharedAsset::main_style);
  return head;
}

// The eager page of a file carries everything.
std::string inline_head_block(std::string_view ui_settings) {
  using enum PageScript;
  std::string head;
  append_value_script(head, {"window.__mdUiSettings=", json_for_script(ui_settings), ";\r\n", page_script(storage_seed),
                             "\r\n", page_script(shortcut_seed), "\r\n", page_script(shortcut_preset)});
  const std::string_view lang = current_lang_code();
  append_value_script(head, {"window.__i18n=", json_for_script(i18n_dump_json()), ";window.__lang=\"", lang,
                             "\";document.documentElement.lang=\"", lang, "\";"});
  append_script_blocks(head, {i18n, theme, color_scheme, corner_style});
  append_editor_values(head);
  head += main_style_block();
  return head;
}

void append_blocks(std::string& out, const std::vector<PageScript>& scripts) {
  using enum PageScript;
  for (const PageScript script : scripts) out += script == common_ui ? common_ui_script_block() : cached_script_block(script);
}

SharedAsset loader_asset(PageScript loader) {
  using enum PageScript;
  switch (loader) {
    case mermaid_loader: return SharedAsset::mermaid_loader;
    case katex_loader: return SharedAsset::katex_loader;
    default: return SharedAsset::highlight_loader;
  }
}

// The live-reload script (when the page follows its events) and the script list, around the engine
// loaders that the content asks for.
std::string body_end_block(std::string_view html, const PageOptions& options) {
  using enum PageScript;
  std::uint32_t features = ~std::uint32_t{0};
  if (options.lazy) features = options.features ? *options.features : content_features(html);
  const std::vector<PageScript> loaders = engine_loaders(features);
  std::string block;
  if (options.lazy && options.live_reload) {  // a tab's page: see page_inserts
    const bool preview = !options.not_edit_preview;
    block += shared_asset_element(preview ? SharedAsset::preview_first : SharedAsset::tab_first);
    for (const PageScript loader : loaders) block += shared_asset_element(loader_asset(loader));
    block += shared_asset_element(preview ? SharedAsset::preview_last : SharedAsset::tab_last);
    return block;
  }
  if (options.live_reload) block = cached_script_block(event_stream) + cached_script_block(live_reload);
  const TailScripts lists = tail_scripts(options);
  append_blocks(block, lists.before_engines);
  append_blocks(block, loaders);
  append_blocks(block, lists.after_engines);
  return block;
}

}  // namespace

PageInserts page_inserts(std::string_view html, const PageShape& shape, const PageOptions& options) {
  using enum PageScript;
  const bool shared = options.lazy && options.live_reload;
  PageInserts inserts;
  inserts.head_end = shared ? shared_head_block(options.ui_settings) : inline_head_block(options.ui_settings);
  if (options.live_reload) {
    inserts.body_start = shared ? shared_asset_element(SharedAsset::chrome_skeleton) : cached_script_block(chrome_skeleton);
    // A document without a body end follows its events from the head with the reload-only
    // subscriber; its script list has no place.
    if (shape.head_close && !shape.body_close) {
      inserts.head_end += cached_script_block(event_stream) + cached_script_block(reload_only);
      return inserts;
    }
  }
  inserts.body_end = body_end_block(html, options);
  return inserts;
}

NoncedPage assemble_page(std::string_view html, const PageOptions& options) {
  const PageShape shape = page_shape(html);
  return NoncedPage{splice_page(html, shape, page_inserts(html, shape, options))};
}

}  // namespace quelto
