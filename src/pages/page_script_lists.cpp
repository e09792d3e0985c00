/*
 * Turns page options and a content feature mask into ordered script lists; the caller writes the
 * engine loaders between the two halves, so a script's position in a vector is its position in the
 * page.
 */
#include "pages/page_script_lists.h"

#include "renderer/content_features.h"

namespace quelto {

TailScripts tail_scripts(const PageOptions& options) {
  using enum PageScript;
  // A lazy edit preview (`lazy` true, `not_edit_preview` false) gives false here: it takes the
  // settings scripts and `mindmap` like an eager page, yet still ends with `ext_loader` and
  // `lazy_stub`, which depend on `lazy` alone.
  const bool tab_page = options.lazy && options.not_edit_preview;
  TailScripts lists;
  auto& before = lists.before_engines;
  before = {common_ui, titlebar};
  if (options.not_edit_preview) before.insert(before.end(), {source_views, version_history});
  if (!tab_page) before.insert(before.end(), {settings_panel, color_scheme_centre, css_vars_card, ext_settings, engine_settings});
  before.insert(before.end(), {find_bar, wordcount, smooth_scroll, link_preview, link_address, outline, heading_fold, reading_position,
                               scrollbars, reading_refresh});
  if (tab_page) before.push_back(highlight_source);
  // The engine offer serves the loaders placed after it, those the lazy stub loads later and the mind map.
  before.push_back(engine_prompt);

  auto& after = lists.after_engines;
  after = {zoom_fonts, html_to_md, rich_copy};
  if (!options.lazy) {
    after.push_back(snippets);
    if (options.not_edit_preview) {
      after.insert(after.end(), {line_ends, edit_mode, live_edit, edit_door, live_table, live_commands, live_toolbar, live_menu,
                                 live_gap, live_diagram});
    }
  }
  after.insert(after.end(), {table_viewer, table_widths, image_viewer, diagram_export});
  if (!tab_page) after.push_back(mindmap);
  if (options.lazy) after.insert(after.end(), {ext_loader, lazy_stub});
  return lists;
}

// Each bit is tested on its own, so the order stays fixed whatever the mask: zero gives an empty
// list, all ones (an eager page) all three loaders.
std::vector<PageScript> engine_loaders(std::uint32_t features) {
  using enum PageScript;
  std::vector<PageScript> loaders;
  if (features & kHasMermaid) loaders.push_back(mermaid_loader);
  if (features & kHasMath) loaders.push_back(katex_loader);
  if (features & kHasCodeBlock) loaders.push_back(highlight_loader);
  return loaders;
}

}  // namespace quelto
