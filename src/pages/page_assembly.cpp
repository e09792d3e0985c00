#include "pages/page_assembly.h"

#include <initializer_list>

#include "embedded_assets.h"
#include "i18n/i18n.h"
#include "pages/page_scripts.h"
#include "pages/script_text.h"
#include "renderer/content_features.h"
#include "renderer/main_style.h"
#include "strings/replace.h"
#include "update/app_version.h"

namespace quelto {

namespace {

using enum PageScript;

void append_blocks(std::string& out, std::initializer_list<PageScript> scripts) {
  for (PageScript script : scripts) out += cached_script_block(script);
}

// An inline script of ours that carries values.
void append_value_script(std::string& out, std::initializer_list<std::string_view> parts) {
  out += "\r\n";
  out += script_open_tag();
  out += "\r\n";
  for (std::string_view part : parts) out += part;
  out += "\r\n</script>\r\n";
}

std::string head_block(std::string_view ui_settings) {
  std::string head;
  append_value_script(head, {"window.__mdUiSettings=", json_for_script(ui_settings), ";\r\n", page_script(storage_seed),
                             "\r\n", page_script(shortcut_seed), "\r\n", page_script(shortcut_preset)});
  const std::string_view lang = current_lang_code();
  append_value_script(head, {"window.__i18n=", json_for_script(i18n_dump_json()), ";window.__lang=\"", lang,
                             "\";document.documentElement.lang=\"", lang, "\";"});
  append_blocks(head, {i18n, theme, color_scheme, corner_style});
  append_value_script(head, {"window.__mdEditorJsUrl='/_editorjs/editor.js';window.__mdEditorJsVersion='",
                             kAppVersion, "';"});
  head += main_style_block();
  return head;
}

// The common UI script, its views of the support library after it, names the version and the
// edition, whose label follows the language. Both stand inside single-quoted strings of the script.
std::string common_ui_block() {
  std::string text(page_script(common_ui));
  text += "\r\n";
  text += find_embedded_asset("preview/scripts/common-ui-support.js").value_or("");
  const std::string with_version = replaced_all(text, "{{VERSION}}", kAppVersion);
  return page_script_block(replaced_all(with_version, "{{EDITION}}", js_string_escape(tr_plain("edition.pro"))));
}

std::string script_list(std::string_view html, const PageOptions& options) {
  const bool tab_page = options.lazy && options.not_edit_preview;
  std::string list = common_ui_block();
  append_blocks(list, {titlebar});
  if (!options.not_edit_preview || !options.lazy) append_blocks(list, {settings_panel, color_scheme_centre, css_vars_card});
  append_blocks(list, {find_bar, wordcount, smooth_scroll, link_preview, outline, heading_fold, reading_position,
                       scrollbars, reading_refresh});
  if (tab_page) append_blocks(list, {highlight_source});
  const std::uint32_t features = options.lazy ? content_features(html) : ~std::uint32_t{0};
  if (features & kHasMermaid) append_blocks(list, {mermaid_loader});
  if (features & kHasMath) append_blocks(list, {katex_loader});
  if (features & kHasCodeBlock) append_blocks(list, {highlight_loader});
  append_blocks(list, {zoom_fonts, html_to_md, rich_copy});
  if (!options.lazy) {
    append_blocks(list, {snippets});
    if (options.not_edit_preview) append_blocks(list, {edit_mode, live_edit});
  }
  append_blocks(list, {table_viewer, table_widths, image_viewer});
  if (!tab_page) append_blocks(list, {mindmap});
  if (options.lazy) append_blocks(list, {ext_loader, lazy_stub});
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
