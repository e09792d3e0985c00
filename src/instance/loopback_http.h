#pragma once
// One blocking HTTP request to another instance on 127.0.0.1, with a deadline for the whole exchange.
// Used before the async runtime exists, on the main thread, and from route handlers.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace quelto {

struct LoopbackRequest {
  std::string method = "GET";
  std::string target;
  std::optional<std::string> token;      // sent as x-quelto-token
  std::optional<std::string> json_body;  // sent as application/json
};

struct LoopbackReply {
  long status = 0;
  std::string body;
};

enum class LoopbackFailure {
  refused,    // nothing listens on the port: the instance is gone
  timed_out,  // something listens but did not answer in time: it may be busy, never treat it as gone
  broken,     // the request could not be made, or the exchange failed otherwise
};

[[nodiscard]] std::expected<LoopbackReply, LoopbackFailure> loopback_request(std::uint16_t port,
                                                                             const LoopbackRequest& request,
                                                                             std::chrono::milliseconds timeout);

}  // namespace quelto
