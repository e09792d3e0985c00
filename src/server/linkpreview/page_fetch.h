#pragma once
// Fetching a web page for its preview: only public addresses, checked after resolution and on every
// redirect, with the connection pinned to the addresses checked; time and body size are capped.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "server/linkpreview/host_rules.h"

namespace quelto {

// How host names become addresses and which addresses may be reached. Tests put a loopback
// stand-in behind it; the program uses the system resolver and the public-address rule.
struct PreviewNetwork {
  std::function<std::expected<std::vector<IpAddress>, std::string>(const std::string& host)> resolve;
  std::function<bool(const IpAddress&)> is_blocked;
};

PreviewNetwork system_preview_network();

struct FetchedPage {
  long status = 0;
  std::string content_type;  // empty when missing or not visible ASCII
  std::string body;          // at most kPreviewBodyLimit bytes
};

enum class FetchFailure { blocked, failed };

inline constexpr std::size_t kPreviewBodyLimit = 262144;
inline constexpr int kPreviewRedirectLimit = 5;

// GET of an http or https URL. `blocked` only when the first host or its addresses are refused; a
// refused redirect, a time-out or any transport error is `failed`.
[[nodiscard]] std::expected<FetchedPage, FetchFailure> fetch_preview_page(const PreviewNetwork& network,
                                                                          std::string url);

}  // namespace quelto
