/*
 * Gives the support library its start parameters, installs them once and clears leftover
 * downloads. Some parameters are fixed when the set is built, such as the URLs and the update
 * folder; others are callbacks that compute their answer when called, such as the device id. The
 * clean-up works from the parameters passed to it, taking both the folder and the stored offer
 * from them.
 */
#include "bastle_host/init_bastle.h"

#include <cstdlib>

#include "bastle_host/bastle_state_store.h"
#include "bastle_host/device_id.h"
#include "platform/environment.h"
#include "services/service_urls.h"
#include "update/app_version.h"
#include "update/versions.h"

namespace quelto {

namespace fs = std::filesystem;

fs::path default_update_dir() {
  fs::path base = ".";
  if (auto local = platform::env_value("LOCALAPPDATA"); local && !local->empty()) {
    base = *local;
  } else if (auto roaming = platform::env_value("APPDATA")) {
    // Unlike LOCALAPPDATA, an APPDATA that is set but empty is accepted and gives the relative
    // path quelto/update.
    base = *roaming;
  }
  return base / "quelto" / "update";
}

bastle::BastleParams make_bastle_params() {
  const std::string site = site_url();
  return {.app_slug = "quelto",
          .display_name = "quelto",
          .version = std::string(kAppVersion),
          .edition = "pro",
          .signing_key = feedback_signing_key(),
          .feedback_base = feedback_base(),
          .manifest_url = site + "/api/latest.json",
          .website = site,
          .update_dir = default_update_dir(),
          .download_bases = {site + "/download/", releases_download_base()},
          .tools_url = site + "/api/tools.json",
          .installer_url_fn = [](const std::string& version) { return installer_download_url(version); },
          .installer_name_fn = [](const std::string& version) { return installer_file_name(version); },
          .is_store_fn = [] { return is_store_edition(); },
          .legacy_id_fn = [] { return std::string(); },
          .hw_id_fn = [] { return device_id(); },
          .open_count_fn = [] { return std::uint32_t{0}; },
          .state_store = config_state_store(),
          .edition_release = true};
}

void init_bastle() {
  if (bastle::installed_bastle_params() == nullptr) bastle::install_bastle_params(make_bastle_params());
}

void cleanup_update_folder(const bastle::BastleParams& params) {
  const std::string offered = params.state_store.load().update_available_version;
  const fs::path keep = offered.empty() ? fs::path() : bastle::installer_path(params, offered);
  std::error_code error;
  fs::directory_iterator entries(params.update_dir, error);
  // A folder that does not exist yet ends here too, with nothing to clean.
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    const fs::path& path = entry.path();
    // Path equality compares the text, not the files, so installer_path has to spell the folder as
    // update_dir does, or the offered installer would count as stale.
    if (!keep.empty() && path == keep) continue;
    const fs::path extension = path.extension();
    const bool stale = extension == ".part" || (!keep.empty() && extension == ".exe");
    // The error is not looked at: a file that cannot be deleted stays, and the loop goes on to the
    // next entry.
    if (stale) fs::remove(path, error);
  }
}

}  // namespace quelto
