#pragma once
// The page scripts, one embedded file each under ui/preview/scripts/, and the script elements that
// carry them into a page.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quelto {

enum class PageScript : std::uint8_t {
  storage_seed,
  shortcut_seed,
  shortcut_preset,
  i18n,
  theme,
  color_scheme,
  corner_style,
  common_ui,
  titlebar,
  chrome_skeleton,
  event_stream,
  live_reload,
  reload_only,
  reading_refresh,
  smooth_scroll,
  reading_position,
  scrollbars,
  heading_fold,
  lazy_stub,
  newtab_host,
  loading,
  later_body,
  windowed_body,
  find_bar,
  wordcount,
  link_preview,
  link_address,
  outline,
  highlight_source,
  engine_prompt,
  mermaid_loader,
  katex_loader,
  highlight_loader,
  zoom_fonts,
  html_to_md,
  rich_copy,
  snippets,
  line_ends,
  edit_mode,
  live_edit,
  edit_door,
  live_table,
  live_commands,
  live_toolbar,
  live_menu,
  live_gap,
  live_diagram,
  table_viewer,
  table_widths,
  image_viewer,
  diagram_export,
  mindmap,
  settings_panel,
  color_scheme_centre,
  css_vars_card,
  export_settings,  // exported pages only: the baked-in settings over what local storage kept
  ext_settings,
  engine_settings,
  source_views,
  version_history,
  key_hold,
  ext_loader,  // the last: kPageScriptCount follows it
};

inline constexpr std::size_t kPageScriptCount = static_cast<std::size_t>(PageScript::ext_loader) + 1;

// The file name of the script without ".js", such as "storage-seed".
std::string_view page_script_name(PageScript script);

// The script's text; empty while its file is not part of the program. The common UI script is made
// of parts: its text comes from page_script_text alone.
std::string_view page_script(PageScript script);

// script_block (script_nonce.h) of the text, or the empty text for an empty one: a script the
// program does not carry yet is simply left out.
std::string page_script_block(std::string_view text);

// The script's text as pages carry it, its placeholders filled: the common UI script's with the
// support library's views, the version and the edition, whose label follows the language.
std::string page_script_text(PageScript script);

// The common UI script's block (page_script_text of it).
std::string common_ui_script_block();

// page_script_block of the script, formatted once per process. Not for the scripts whose placeholders
// change with the language (the common UI script).
const std::string& cached_script_block(PageScript script);

// Appends cached_script_block of each script.
void append_script_blocks(std::string& out, std::initializer_list<PageScript> scripts);

// Appends a script element of ours that carries values: the parts joined, framed by CR LF.
void append_value_script(std::string& out, std::initializer_list<std::string_view> parts);

}  // namespace quelto
