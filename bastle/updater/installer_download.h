#pragma once
// The installer download: the route that starts it and the task that streams, measures and verifies
// it into the update folder.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "bastle/lib/params.h"

namespace bastle {

struct InstallerRequest {
  std::string url;      // empty: the stored installer URL
  std::string version;  // empty: the stored available version
  std::string sha256;   // empty: the stored digest
};

// POST /_update/download: {ok: true} when the installer is there or a download runs (the task then
// runs on the long-wait threads), else {error, ok: false}.
nlohmann::json start_update_download(const BastleParams& params, const InstallerRequest& request);

// The background download with its one retry after a changed digest; reports through the status.
void download_installer_task(const BastleParams& params, const std::string& url, const std::string& version,
                             const std::string& expected, const std::filesystem::path& path);

// The installer's name while it is written: "….exe" becomes "….exe.part".
std::filesystem::path partial_path(const std::filesystem::path& installer);

}  // namespace bastle
