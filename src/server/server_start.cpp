/*
 * Picks a port and starts the server on it, alternating between probe and start until one
 * succeeds, no free port is left or the attempts run out. A fixed port gets a single try.
 */
#include "server/server_start.h"

#include "platform/environment.h"
#include "util/local_port.h"

namespace quelto {
namespace {

// Each lost bind means another process took the port; that many at once is not a race any more.
constexpr int kBindAttempts = 16;

}  // namespace

std::expected<std::unique_ptr<HttpServer>, std::string> start_server_on_free_port(Runtime& runtime,
                                                                                const ServerSetup& setup,
                                                                                std::optional<std::uint16_t> fixed_port,
                                                                                const PortProbe& is_free) {
  if (fixed_port) return HttpServer::start(runtime, setup, *fixed_port);
  std::uint16_t taken_up_to = 0;
  std::expected<std::unique_ptr<HttpServer>, std::string> server = std::unexpected(std::string("no port tried"));
  for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
    // Ports up to the last failed one are skipped: after a failed start on 8858 the search accepts
    // 8859 and above, even if the probe calls 8858 free again.
    const auto free = find_free_port([&](std::uint16_t port) { return port > taken_up_to && is_free(port); });
    const std::uint16_t port = free.value_or(kFirstPort);
    server = HttpServer::start(runtime, setup, port);
    // With nothing free, the first port is still tried once, so a returned error comes from a real
    // start.
    if (server || !free) break;
    taken_up_to = port;
  }
  return server;
}

std::expected<std::unique_ptr<HttpServer>, std::string> start_server_on_free_port(Runtime& runtime,
                                                                                const ServerSetup& setup) {
  const auto variable = platform::env_value("PORT");
  return start_server_on_free_port(runtime, setup, variable ? parse_port(*variable) : std::nullopt,
                                   is_local_port_free);
}

}  // namespace quelto
