#include "ext_store/install_report.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "crypto/sha256.h"
#include "http_fetch/http_fetch.h"
#include "services/service_urls.h"

namespace quelto {

namespace {

using namespace std::chrono_literals;

// The operating system the report names: the store counts installs per system.
constexpr std::string_view kReportOs = "linux";
// The answer is not read; this only bounds what the client would take in.
constexpr std::size_t kReplyLimit = 64 * 1024;

}  // namespace

std::optional<InstallReport> make_install_report(std::string_view id, std::string_view version,
                                                 std::string_view device_id) {
  auto url = ext_store_endpoint("plugins/track");
  if (!url || device_id.empty()) return std::nullopt;
  const nlohmann::json body = {
      {"device", sha256_hex(device_id)}, {"id", id}, {"os", kReportOs}, {"v", 1}, {"version", version}};
  return InstallReport{.url = std::move(*url), .body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

void send_install_report(const InstallReport& report) {
  (void)http_post_json(report.url, report.body, {.total = 8s, .max_body = kReplyLimit});
}

}  // namespace quelto
