#pragma once
// AppConfig: the configuration record, stored as config.json. The field order is the key order of
// the file.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/ui_settings.h"
#include "json/json.h"
#include "records/editor_mode_config.h"

namespace quelto {

struct AppConfig {
  // The .md file-type default that was in place before the program took the association; restored
  // when the association is removed.
  std::string md_backup;
  std::string editor;  // the external editor chosen in the settings; empty: none
  EditorModeConfig editor_mode;
  // The main window as it was at the last exit.
  std::uint32_t window_width = 0;
  std::uint32_t window_height = 0;
  std::int32_t window_x = 0;
  std::int32_t window_y = 0;
  bool window_maximized = false;
  std::optional<std::int32_t> window_mon_x;  // origin of the monitor that held the window
  std::optional<std::int32_t> window_mon_y;
  std::string md_font;       // empty: the page's default
  std::string md_code_font;  // empty: the page's default
  bool hard_soft_breaks = false;
  std::optional<bool> hard_soft_breaks_set;  // present once the user chose the line-break mode
  std::optional<std::string> language;       // none: follow the system language
  std::string theme;                         // "dark", "light"; empty: follow the system
  // The last update check and what it offered.
  std::uint64_t last_update_check_ts = 0;
  std::string update_available_version;
  std::string update_url;
  std::string update_changelog;
  std::string update_setup_url;
  std::string update_setup_sha256;
  UiSettings ui;
  // Feedback state: threads as the feedback service returned them, replies already seen (the most
  // recent 200), and how often each reply was shown.
  std::vector<nlohmann::json> feedback_pending_threads;
  std::vector<std::string> feedback_seen_reply_ids;
  std::map<std::string, std::uint32_t> feedback_reply_show_counts;
};

constexpr auto describe(json::Tag<AppConfig>) {
  using C = AppConfig;
  return json::record<C>(
             "AppConfig", json::defaulted("md_backup", &C::md_backup), json::defaulted("editor", &C::editor),
             json::defaulted("editor_mode", &C::editor_mode), json::defaulted("window_width", &C::window_width),
             json::defaulted("window_height", &C::window_height), json::defaulted("window_x", &C::window_x),
             json::defaulted("window_y", &C::window_y), json::defaulted("window_maximized", &C::window_maximized),
             json::optional("window_mon_x", &C::window_mon_x).written_when_set(),
             json::optional("window_mon_y", &C::window_mon_y).written_when_set(),
             json::defaulted("md_font", &C::md_font),
             json::defaulted("md_code_font", &C::md_code_font).written_when_not_empty(),
             json::defaulted("hard_soft_breaks", &C::hard_soft_breaks),
             json::optional("hard_soft_breaks_set", &C::hard_soft_breaks_set).written_when_set(),
             json::optional("language", &C::language), json::defaulted("theme", &C::theme),
             json::defaulted("last_update_check_ts", &C::last_update_check_ts),
             json::defaulted("update_available_version", &C::update_available_version),
             json::defaulted("update_url", &C::update_url),
             json::defaulted("update_changelog", &C::update_changelog),
             json::defaulted("update_setup_url", &C::update_setup_url),
             json::defaulted("update_setup_sha256", &C::update_setup_sha256), json::defaulted("ui", &C::ui),
             json::defaulted("feedback_pending_threads", &C::feedback_pending_threads),
             json::defaulted("feedback_seen_reply_ids", &C::feedback_seen_reply_ids),
             json::defaulted("feedback_reply_show_counts", &C::feedback_reply_show_counts))
      .object_only();
}

}  // namespace quelto
