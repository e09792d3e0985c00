#include "server/settings/ui_settings_patch.h"

#include <algorithm>

namespace quelto {
namespace {

template <class T>
void take(const std::optional<T>& sent, std::optional<T>& field) {
  if (sent) field = *sent;
}

// null clears a key binding; not sending it keeps it.
void take(const json::Nullable<std::string>& sent, std::optional<std::string>& field) {
  using State = json::Nullable<std::string>::State;
  if (sent.state == State::clear) field.reset();
  if (sent.state == State::set) field = sent.value;
}

std::uint32_t clamped_history_interval(std::uint32_t seconds) {
  if (seconds == 0) return 0;
  return std::clamp<std::uint32_t>(seconds, 10, 86400);
}

}  // namespace

void apply_ui_settings_patch(const UiSettingsPatch& patch, AppConfig& config) {
  UiSettings& ui = config.ui;
  take(patch.zoom_fs, ui.zoom_fs);
  take(patch.zoom_mw, ui.zoom_mw);
  take(patch.toc_width, ui.toc_width);
  take(patch.toc_tab, ui.toc_tab);
  take(patch.toc_visible, ui.toc_visible);
  take(patch.toc_gap, ui.toc_gap);
  take(patch.toc_fs, ui.toc_fs);
  take(patch.toc_arrow_fs, ui.toc_arrow_fs);
  take(patch.color_scheme, ui.color_scheme);
  take(patch.custom_schemes, ui.custom_schemes);
  take(patch.live_edit_toolbar, ui.live_edit_toolbar);
  take(patch.live_edit_toolbar_pos, ui.live_edit_toolbar_pos);
  take(patch.highlight_color, ui.highlight_color);
  take(patch.highlight_bubble, ui.highlight_bubble);
  take(patch.highlight_bar_pos, ui.highlight_bar_pos);
  take(patch.shortcut_live_edit, ui.shortcut_live_edit);
  take(patch.shortcut_dual_edit, ui.shortcut_dual_edit);
  take(patch.shortcut_external_edit, ui.shortcut_external_edit);
  take(patch.shortcut_preset, ui.shortcut_preset);
  take(patch.shortcut_strike, ui.shortcut_strike);
  take(patch.shortcut_quote, ui.shortcut_quote);
  take(patch.shortcut_inline_code, ui.shortcut_inline_code);
  take(patch.shortcut_link, ui.shortcut_link);
  take(patch.shortcut_table, ui.shortcut_table);
  take(patch.shortcut_list_cycle, ui.shortcut_list_cycle);
  take(patch.shortcut_settings, ui.shortcut_settings);
  take(patch.shortcut_toc_toggle, ui.shortcut_toc_toggle);
  take(patch.shortcut_clear_format, ui.shortcut_clear_format);
  take(patch.shortcut_fullscreen, ui.shortcut_fullscreen);
  take(patch.shortcut_highlight, ui.shortcut_highlight);
  take(patch.shortcut_reload, ui.shortcut_reload);
  take(patch.code_lineno, ui.code_lineno);
  take(patch.code_wrap, ui.code_wrap);
  take(patch.wordcount_enabled, ui.wordcount_enabled);
  take(patch.edit_swapped, ui.edit_swapped);
  take(patch.corner_style, ui.corner_style);
  take(patch.title_format, ui.title_format);
  if (patch.history_interval_secs) ui.history_interval_secs = clamped_history_interval(*patch.history_interval_secs);
  take(patch.sidebar_swapped, ui.sidebar_swapped);
  take(patch.esc_close_doc, ui.esc_close_doc);
  take(patch.tabs_clear_session_on_close, ui.tabs_clear_session_on_close);
}

}  // namespace quelto
