#pragma once
// The start parameters of the support library: everything host-specific, set once per process.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bastle/lib/state.h"

namespace bastle {

struct BastleParams {
  std::string app_slug;
  std::string display_name;
  std::string version;
  std::string edition;
  std::string signing_key;  // HMAC key of feedback requests; never shown or logged
  std::string feedback_base;
  std::string manifest_url;
  std::string website;
  std::filesystem::path update_dir;
  std::vector<std::string> download_bases;
  std::string tools_url;
  std::function<std::string(const std::string&)> installer_url_fn;
  std::function<std::string(const std::string&)> installer_name_fn;
  std::function<bool()> is_store_fn;
  std::function<std::string()> legacy_id_fn;
  std::function<std::string()> hw_id_fn;
  std::function<std::uint32_t()> open_count_fn;
  BastleStateStore state_store;
  bool edition_release = false;
};

// Installs the record unless one is installed already: the first wins. True when this one did.
bool install_bastle_params(BastleParams params);

// The installed record; stops the program when the host never installed one (a broken invariant).
const BastleParams& bastle_params();

// The installed record, or nothing: for the one reader that works without it (the tools menu).
const BastleParams* installed_bastle_params();

// The update folder, and the installer of a version directly inside it.
std::filesystem::path installer_path(const BastleParams& params, const std::string& version);

}  // namespace bastle
