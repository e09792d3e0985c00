#pragma once
// Installing or updating one extension from the store: the version chosen from the index, its bundle
// downloaded and checked, moved into the plugins folder and recorded in plugins-state.json.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ext_store/install_report.h"

namespace quelto {

struct StoreInstallRequest {
  std::string id;
  std::string version;  // empty: the version the store would choose
};

struct StoreInstalled {
  nlohmann::json reply;                 // {"bytes","files","fromVersion","id","ok","path","updated","version"}
  std::optional<InstallReport> report;  // for the caller to send without waiting
};

// The install, or its refusal text. Blocks on the network and the disk; two installs of one id run
// one after the other.
[[nodiscard]] std::expected<StoreInstalled, std::string> install_ext_from_store(const StoreInstallRequest& request,
                                                                              std::string_view lang,
                                                                              std::string_view device_id);

}  // namespace quelto
