#pragma once
// The one list of the page's settings (the `ui` object of config.json). The record of the file
// (UiSettings), the settings panel's partial update (UiSettingsPatch) and the step that applies one
// to the other are all made from it, so a setting is added in one place.
//
// X(key, type, written, patch), one row per setting, each an optional value of `type`:
//   written  `always`: an empty value is written as null; `when_set`: an empty value is left out.
//   patch    `settable`: the panel may send it; `clearable`: it may also send null, which empties
//            it (not sending it keeps it); `not_sent`: the panel never changes it (its own routes do).
#define QUELTO_UI_SETTINGS(X)                                                            \
  X(zoom_fs, double, always, settable)                                                   \
  X(zoom_mw, double, always, settable)                                                   \
  X(toc_width, std::uint32_t, always, settable)                                          \
  X(toc_tab, std::string, always, settable)                                              \
  X(toc_visible, bool, always, settable)                                                 \
  X(toc_gap, std::int32_t, always, settable)                                             \
  X(toc_fs, double, always, settable)                                                    \
  X(toc_arrow_fs, double, always, settable)                                              \
  X(color_scheme, std::string, always, settable)                                         \
  X(custom_schemes, std::string, when_set, settable)                                     \
  X(live_edit_toolbar, bool, always, settable)                                           \
  X(live_edit_toolbar_pos, std::string, when_set, settable)                              \
  X(highlight_color, std::string, when_set, settable)                                    \
  X(highlight_bubble, bool, when_set, settable)                                          \
  X(highlight_bar_pos, std::string, when_set, settable)                                  \
  X(shortcut_live_edit, std::string, always, clearable)                                  \
  X(shortcut_dual_edit, std::string, always, clearable)                                  \
  X(shortcut_external_edit, std::string, always, clearable)                              \
  X(shortcut_preset, std::string, when_set, settable)                                    \
  X(shortcut_strike, std::string, when_set, clearable)                                   \
  X(shortcut_quote, std::string, when_set, clearable)                                    \
  X(shortcut_inline_code, std::string, when_set, clearable)                              \
  X(shortcut_link, std::string, when_set, clearable)                                     \
  X(shortcut_table, std::string, when_set, clearable)                                    \
  X(shortcut_list_cycle, std::string, when_set, clearable)                               \
  X(shortcut_settings, std::string, when_set, clearable)                                 \
  X(shortcut_toc_toggle, std::string, when_set, clearable)                               \
  X(shortcut_clear_format, std::string, when_set, clearable)                             \
  X(shortcut_fullscreen, std::string, when_set, clearable)                               \
  X(shortcut_highlight, std::string, when_set, clearable)                                \
  X(shortcut_reload, std::string, when_set, clearable)                                   \
  X(history_enabled, bool, always, not_sent)                                             \
  X(favorites_enabled, bool, always, not_sent)                                           \
  X(files_enabled, bool, when_set, not_sent)                                             \
  X(link_preview_enabled, bool, when_set, not_sent)                                      \
  X(wordcount_enabled, bool, when_set, settable)                                         \
  X(code_lineno, bool, always, settable)                                                 \
  X(code_wrap, bool, always, settable)                                                   \
  X(edit_swapped, bool, always, settable)                                                \
  X(corner_style, std::string, always, settable)                                         \
  X(title_format, std::string, when_set, settable)                                       \
  X(history_interval_secs, std::uint32_t, when_set, settable)                            \
  X(tabs_enabled, bool, when_set, not_sent)                                              \
  X(sidebar_swapped, bool, when_set, settable)                                           \
  X(esc_close_doc, bool, when_set, settable)                                             \
  X(tabs_clear_session_on_close, bool, when_set, settable)
