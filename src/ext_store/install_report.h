#pragma once
// The install report: the store learns that a device installed a version, through a digest of the
// device's identifier only.
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

struct InstallReport {
  std::string url;   // the store's "plugins/track"
  std::string body;  // {"device","id","os","v","version"}
};

// Nothing when the store has no companion address or the device identifier is empty.
std::optional<InstallReport> make_install_report(std::string_view id, std::string_view version,
                                                 std::string_view device_id);

// POSTs the report; the outcome is ignored. Blocks on the network.
void send_install_report(const InstallReport& report);

}  // namespace quelto
