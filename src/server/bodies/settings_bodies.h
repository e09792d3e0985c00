#pragma once
// Request records of the settings routes.
#include <cstdint>
#include <optional>
#include <string>

#include "json/json.h"

namespace quelto {

// POST /_settings/action: one action, chosen by the member `action`; the five switch actions carry
// `enabled`. Decoded by its own reader (see settings_action.cpp): the tag may come after the members.
struct SettingsAction {
  enum class Kind {
    install_ctx,
    uninstall_ctx,
    set_default,
    unset_default,
    set_history,
    set_favorites,
    set_files,
    set_link_preview,
    set_tabs,
  };
  Kind kind = Kind::install_ctx;
  bool enabled = false;  // the switch actions' new state

  bool operator==(const SettingsAction&) const = default;
};

// POST /_ui/settings: a partial update of the UI settings; a field not given leaves its setting as it
// is. The key-binding fields but `shortcut_preset` tell "clear" (null) apart from "not given".
struct UiSettingsPatch {
  std::optional<double> zoom_fs;
  std::optional<double> zoom_mw;
  std::optional<std::uint32_t> toc_width;
  std::optional<std::string> toc_tab;
  std::optional<bool> toc_visible;
  std::optional<std::int32_t> toc_gap;
  std::optional<double> toc_fs;
  std::optional<double> toc_arrow_fs;
  std::optional<std::string> color_scheme;
  std::optional<std::string> custom_schemes;
  std::optional<bool> live_edit_toolbar;
  std::optional<std::string> live_edit_toolbar_pos;
  std::optional<std::string> highlight_color;
  std::optional<bool> highlight_bubble;
  std::optional<std::string> highlight_bar_pos;
  json::Nullable<std::string> shortcut_live_edit;
  json::Nullable<std::string> shortcut_dual_edit;
  json::Nullable<std::string> shortcut_external_edit;
  std::optional<std::string> shortcut_preset;
  json::Nullable<std::string> shortcut_strike;
  json::Nullable<std::string> shortcut_quote;
  json::Nullable<std::string> shortcut_inline_code;
  json::Nullable<std::string> shortcut_link;
  json::Nullable<std::string> shortcut_table;
  json::Nullable<std::string> shortcut_list_cycle;
  json::Nullable<std::string> shortcut_settings;
  json::Nullable<std::string> shortcut_toc_toggle;
  json::Nullable<std::string> shortcut_clear_format;
  json::Nullable<std::string> shortcut_fullscreen;
  json::Nullable<std::string> shortcut_highlight;
  json::Nullable<std::string> shortcut_reload;
  std::optional<bool> code_lineno;
  std::optional<bool> code_wrap;
  std::optional<bool> wordcount_enabled;
  std::optional<bool> edit_swapped;
  std::optional<std::string> corner_style;
  std::optional<std::string> title_format;
  std::optional<std::uint32_t> history_interval_secs;
  std::optional<bool> sidebar_swapped;
  std::optional<bool> esc_close_doc;
  std::optional<bool> tabs_clear_session_on_close;
};
constexpr auto describe(json::Tag<UiSettingsPatch>) {
  using R = UiSettingsPatch;
  return json::record<R>(
      "UiSettingsPatch",
      json::optional("zoom_fs", &R::zoom_fs),
      json::optional("zoom_mw", &R::zoom_mw),
      json::optional("toc_width", &R::toc_width),
      json::optional("toc_tab", &R::toc_tab),
      json::optional("toc_visible", &R::toc_visible),
      json::optional("toc_gap", &R::toc_gap),
      json::optional("toc_fs", &R::toc_fs),
      json::optional("toc_arrow_fs", &R::toc_arrow_fs),
      json::optional("color_scheme", &R::color_scheme),
      json::optional("custom_schemes", &R::custom_schemes),
      json::optional("live_edit_toolbar", &R::live_edit_toolbar),
      json::optional("live_edit_toolbar_pos", &R::live_edit_toolbar_pos),
      json::optional("highlight_color", &R::highlight_color),
      json::optional("highlight_bubble", &R::highlight_bubble),
      json::optional("highlight_bar_pos", &R::highlight_bar_pos),
      json::nullable("shortcut_live_edit", &R::shortcut_live_edit),
      json::nullable("shortcut_dual_edit", &R::shortcut_dual_edit),
      json::nullable("shortcut_external_edit", &R::shortcut_external_edit),
      json::optional("shortcut_preset", &R::shortcut_preset),
      json::nullable("shortcut_strike", &R::shortcut_strike),
      json::nullable("shortcut_quote", &R::shortcut_quote),
      json::nullable("shortcut_inline_code", &R::shortcut_inline_code),
      json::nullable("shortcut_link", &R::shortcut_link),
      json::nullable("shortcut_table", &R::shortcut_table),
      json::nullable("shortcut_list_cycle", &R::shortcut_list_cycle),
      json::nullable("shortcut_settings", &R::shortcut_settings),
      json::nullable("shortcut_toc_toggle", &R::shortcut_toc_toggle),
      json::nullable("shortcut_clear_format", &R::shortcut_clear_format),
      json::nullable("shortcut_fullscreen", &R::shortcut_fullscreen),
      json::nullable("shortcut_highlight", &R::shortcut_highlight),
      json::nullable("shortcut_reload", &R::shortcut_reload),
      json::optional("code_lineno", &R::code_lineno),
      json::optional("code_wrap", &R::code_wrap),
      json::optional("wordcount_enabled", &R::wordcount_enabled),
      json::optional("edit_swapped", &R::edit_swapped),
      json::optional("corner_style", &R::corner_style),
      json::optional("title_format", &R::title_format),
      json::optional("history_interval_secs", &R::history_interval_secs),
      json::optional("sidebar_swapped", &R::sidebar_swapped),
      json::optional("esc_close_doc", &R::esc_close_doc),
      json::optional("tabs_clear_session_on_close", &R::tabs_clear_session_on_close));
}

// POST /_editor
struct EditorSetRequest {
  std::string editor;
};
constexpr auto describe(json::Tag<EditorSetRequest>) {
  return json::record<EditorSetRequest>("EditorSetRequest", json::required("editor", &EditorSetRequest::editor));
}

// POST /_linebreak
struct LinebreakRequest {
  bool hard_soft_breaks = false;
};
constexpr auto describe(json::Tag<LinebreakRequest>) {
  return json::record<LinebreakRequest>("LinebreakRequest",
                                        json::required("hard_soft_breaks", &LinebreakRequest::hard_soft_breaks));
}

// POST /_font_config
struct FontConfigRequest {
  std::optional<std::string> md_font;
  std::optional<std::string> md_code_font;
};
constexpr auto describe(json::Tag<FontConfigRequest>) {
  using R = FontConfigRequest;
  return json::record<R>("FontConfigRequest", json::optional("md_font", &R::md_font).fill_when_array_short(),
                         json::optional("md_code_font", &R::md_code_font).fill_when_array_short());
}

// POST /_position
struct PositionSetRequest {
  double y = 0;
  double ratio = 0;
  bool flush = false;
  std::optional<std::string> path;  // empty: the document of the request's tab
};
constexpr auto describe(json::Tag<PositionSetRequest>) {
  using R = PositionSetRequest;
  return json::record<R>("PositionSetRequest", json::required("y", &R::y), json::required("ratio", &R::ratio),
                         json::defaulted("flush", &R::flush),
                         json::optional("path", &R::path).fill_when_array_short());
}

}  // namespace quelto

namespace quelto::json {

template <>
struct Codec<SettingsAction> {
  static bool read(Reader& reader, SettingsAction& out);
};

}  // namespace quelto::json
