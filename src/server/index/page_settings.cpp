/*
 * Loads the configuration once and turns it into the values the tab pages show, with the update
 * offer worked out from the same read.
 */
#include "server/index/page_settings.h"

#include "config/config_file.h"
#include "config/ui_settings.h"
#include "platform/installer.h"
#include "update/app_version.h"
#include "update/versions.h"

namespace quelto {

namespace {

UpdateOffer update_offer(const AppConfig& config) {
  // An empty offer means a store edition or no newer version.
  if (is_store_edition() || !is_newer_version(kAppVersion, config.update_available_version)) return {};
  return {.version = config.update_available_version,
          .url = config.update_url,
          .setup_url = config.update_setup_url.empty() ? installer_download_url(config.update_available_version)
                                                       : config.update_setup_url,
          .sha256 = config.update_setup_sha256,
          .installs_here = platform::installers_run_here()};
}

}  // namespace

PageSettings read_page_settings() {
  AppConfig config = load_config();
  nlohmann::json ui = ui_settings_to_value(config.ui);
  if (!config.theme.empty()) ui["theme"] = config.theme;
  // The theme is moved out only after the JSON has copied it, and update_offer reads none of the
  // fields moved before it. Invalid UTF-8 is replaced in the dump, which would otherwise throw.
  return {.theme = std::move(config.theme),
          .ui_settings_json = ui.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
          .title_format = std::move(config.ui.title_format),
          .md_font = std::move(config.md_font),
          .md_code_font = std::move(config.md_code_font),
          .update = update_offer(config)};
}

}  // namespace quelto
