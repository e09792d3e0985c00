#include "pages/page_assembly.h"

#include <initializer_list>

#include "embedded_assets.h"
#include "i18n/i18n.h"
#include "pages/page_scripts.h"
#include "pages/script_text.h"
#include "renderer/content_features.h"
#include "renderer/main_style.h"
#include "update/app_version.h"

namespace quelto {

namespace {

using enum PageScript;

std::string head_block(std::string_view ui_settings) {
  std::string head;
  append_value_script(head, {"window.__mdUiSettings=", json_for_script(ui_settings), ";\r\n", page_script(storage_seed),
                             "\r\n", page_script(shortcut_seed), "\r\n", page_script(shortcut_preset)});
  const std::string_view lang = current_lang_code();
  append_value_script(head, {"window.__i18n=", json_for_script(i18n_dump_json()), ";window.__lang=\"", lang,
                             "\";document.documentElement.lang=\"", lang, "\";"});
  append_script_blocks(head, {i18n, theme, color_scheme, corner_style});
  append_value_script(head, {"window.__mdEditorJsUrl='/_editorjs/editor.js';window.__mdEditorJsVersion='",
                             kAppVersion, "';"});
  head += main_style_block();
  return head;
}

std::string script_list(std::string_view html, const PageOptions& options) {
  const bool tab_page = options.lazy && options.not_edit_preview;
  std::string list = common_ui_script_block();
  append_script_blocks(list, {titlebar});
  if (options.not_edit_preview) append_script_blocks(list, {source_views, version_history});
  if (!options.not_edit_preview || !options.lazy) append_script_blocks(list, {settings_panel, color_scheme_centre, css_vars_card, ext_settings, engine_settings});
  append_script_blocks(list, {find_bar, wordcount, smooth_scroll, link_preview, link_address, outline, heading_fold, reading_position,
                       scrollbars, reading_refresh});
  if (tab_page) append_script_blocks(list, {highlight_source});
  std::uint32_t features = ~std::uint32_t{0};
  if (options.lazy) features = options.features ? *options.features : content_features(html);
  // The engine offer serves the loaders placed here, those the lazy stub loads later and the mind map.
  append_script_blocks(list, {engine_prompt});
  if (features & kHasMermaid) append_script_blocks(list, {mermaid_loader});
  if (features & kHasMath) append_script_blocks(list, {katex_loader});
  if (features & kHasCodeBlock) append_script_blocks(list, {highlight_loader});
  append_script_blocks(list, {zoom_fonts, html_to_md, rich_copy});
  if (!options.lazy) {
    append_script_blocks(list, {snippets});
    if (options.not_edit_preview)
      append_script_blocks(list, {line_ends, edit_mode, live_edit, live_table, live_commands, live_toolbar, live_menu,
                                  live_gap, live_diagram});
  }
  append_script_blocks(list, {table_viewer, table_widths, image_viewer, diagram_export});
  if (!tab_page) append_script_blocks(list, {mindmap});
  if (options.lazy) append_script_blocks(list, {ext_loader, lazy_stub});
  return list;
}

}  // namespace

PageInserts page_inserts(std::string_view html, const PageShape& shape, const PageOptions& options) {
  PageInserts inserts;
  inserts.head_end = head_block(options.ui_settings);
  if (options.live_reload) {
    inserts.body_start = cached_script_block(chrome_skeleton);
    // A document without a body end follows its events from the head with the reload-only
    // subscriber; its script list has no place.
    const bool head_only = shape.head_close && !shape.body_close;
    if (head_only) {
      inserts.head_end += cached_script_block(reload_only);
      return inserts;
    }
    inserts.body_end = cached_script_block(live_reload);
  }
  inserts.body_end += script_list(html, options);
  return inserts;
}

NoncedPage assemble_page(std::string_view html, const PageOptions& options) {
  const PageShape shape = page_shape(html);
  return NoncedPage{splice_page(html, shape, page_inserts(html, shape, options))};
}

}  // namespace quelto
