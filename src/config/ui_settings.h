#pragma once
// UiSettings: the `ui` object of config.json, the page's own preferences. Every named field may be
// empty; keys the record does not know are kept, ordered by key, and written back after the fields.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/json.h"

namespace quelto {

struct UiSettings {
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
  std::optional<std::string> shortcut_live_edit;
  std::optional<std::string> shortcut_dual_edit;
  std::optional<std::string> shortcut_external_edit;
  std::optional<std::string> shortcut_preset;
  std::optional<std::string> shortcut_strike;
  std::optional<std::string> shortcut_quote;
  std::optional<std::string> shortcut_inline_code;
  std::optional<std::string> shortcut_link;
  std::optional<std::string> shortcut_table;
  std::optional<std::string> shortcut_list_cycle;
  std::optional<std::string> shortcut_settings;
  std::optional<std::string> shortcut_toc_toggle;
  std::optional<std::string> shortcut_clear_format;
  std::optional<std::string> shortcut_fullscreen;
  std::optional<std::string> shortcut_highlight;
  std::optional<std::string> shortcut_reload;
  std::optional<bool> history_enabled;
  std::optional<bool> favorites_enabled;
  std::optional<bool> files_enabled;
  std::optional<bool> link_preview_enabled;
  std::optional<bool> wordcount_enabled;
  std::optional<bool> code_lineno;
  std::optional<bool> code_wrap;
  std::optional<bool> edit_swapped;
  std::optional<std::string> corner_style;
  std::optional<std::string> title_format;
  std::optional<std::uint32_t> history_interval_secs;
  std::optional<bool> tabs_enabled;
  std::optional<bool> sidebar_swapped;
  std::optional<bool> esc_close_doc;
  std::optional<bool> tabs_clear_session_on_close;
  std::vector<std::string> engine_prompt_dismissed;
  json::Object other_keys;  // keys no field names, as read
};

constexpr auto describe(json::Tag<UiSettings>) {
  using S = UiSettings;
  using json::optional;
  return json::record<S>(
             "UiSettings", optional("zoom_fs", &S::zoom_fs), optional("zoom_mw", &S::zoom_mw),
             optional("toc_width", &S::toc_width), optional("toc_tab", &S::toc_tab),
             optional("toc_visible", &S::toc_visible), optional("toc_gap", &S::toc_gap),
             optional("toc_fs", &S::toc_fs), optional("toc_arrow_fs", &S::toc_arrow_fs),
             optional("color_scheme", &S::color_scheme),
             optional("custom_schemes", &S::custom_schemes).written_when_set(),
             optional("live_edit_toolbar", &S::live_edit_toolbar),
             optional("live_edit_toolbar_pos", &S::live_edit_toolbar_pos).written_when_set(),
             optional("highlight_color", &S::highlight_color).written_when_set(),
             optional("highlight_bubble", &S::highlight_bubble).written_when_set(),
             optional("highlight_bar_pos", &S::highlight_bar_pos).written_when_set(),
             optional("shortcut_live_edit", &S::shortcut_live_edit),
             optional("shortcut_dual_edit", &S::shortcut_dual_edit),
             optional("shortcut_external_edit", &S::shortcut_external_edit),
             optional("shortcut_preset", &S::shortcut_preset).written_when_set(),
             optional("shortcut_strike", &S::shortcut_strike).written_when_set(),
             optional("shortcut_quote", &S::shortcut_quote).written_when_set(),
             optional("shortcut_inline_code", &S::shortcut_inline_code).written_when_set(),
             optional("shortcut_link", &S::shortcut_link).written_when_set(),
             optional("shortcut_table", &S::shortcut_table).written_when_set(),
             optional("shortcut_list_cycle", &S::shortcut_list_cycle).written_when_set(),
             optional("shortcut_settings", &S::shortcut_settings).written_when_set(),
             optional("shortcut_toc_toggle", &S::shortcut_toc_toggle).written_when_set(),
             optional("shortcut_clear_format", &S::shortcut_clear_format).written_when_set(),
             optional("shortcut_fullscreen", &S::shortcut_fullscreen).written_when_set(),
             optional("shortcut_highlight", &S::shortcut_highlight).written_when_set(),
             optional("shortcut_reload", &S::shortcut_reload).written_when_set(),
             optional("history_enabled", &S::history_enabled),
             optional("favorites_enabled", &S::favorites_enabled),
             optional("files_enabled", &S::files_enabled).written_when_set(),
             optional("link_preview_enabled", &S::link_preview_enabled).written_when_set(),
             optional("wordcount_enabled", &S::wordcount_enabled).written_when_set(),
             optional("code_lineno", &S::code_lineno), optional("code_wrap", &S::code_wrap),
             optional("edit_swapped", &S::edit_swapped), optional("corner_style", &S::corner_style),
             optional("title_format", &S::title_format).written_when_set(),
             optional("history_interval_secs", &S::history_interval_secs).written_when_set(),
             optional("tabs_enabled", &S::tabs_enabled).written_when_set(),
             optional("sidebar_swapped", &S::sidebar_swapped).written_when_set(),
             optional("esc_close_doc", &S::esc_close_doc).written_when_set(),
             optional("tabs_clear_session_on_close", &S::tabs_clear_session_on_close).written_when_set(),
             json::defaulted("engine_prompt_dismissed", &S::engine_prompt_dismissed).written_when_not_empty())
      .object_only()
      .keeping_unknown_keys(&S::other_keys);
}

// Reads a UiSettings from the JSON text of a `ui` object (inside AppConfig it is read as a field).
[[nodiscard]] std::expected<UiSettings, json::Error> deserialize_ui_settings(std::string_view text);

// The record as the JSON object the file holds (same keys and skip rules, other keys after the named
// ones); printed, its keys come out in byte order. An empty object when a text is not valid UTF-8.
nlohmann::json ui_settings_to_value(const UiSettings& settings);

}  // namespace quelto
