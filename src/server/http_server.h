#pragma once
// The local HTTP/1.1 server: listens on 127.0.0.1 only and runs every request through the framing
// checks, the guard, the tab-header check (main router only), the route's body limit and body
// decoding, then its handler. Connections are capped below the descriptor limit.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "server/event_stream_timing.h"
#include "server/router.h"

namespace quelto {

struct AppState;
class Runtime;

struct ServerSetup {
  Router router;
  std::string token;
  // The main router's state; with it the tab-header check runs. The window routers leave it empty.
  std::shared_ptr<const AppState> tab_state;
  EventStreamTiming event_timing;
};

class HttpServer {
 public:
  // Binds 127.0.0.1 at the port (0 for any free one) and starts serving on the runtime. Refuses a
  // router with a route or method left unbound.
  [[nodiscard]] static std::expected<std::unique_ptr<HttpServer>, std::string> start(Runtime& runtime,
                                                                                     ServerSetup setup,
                                                                                     std::uint16_t port);
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  // Stops accepting; connections already open end with the runtime.
  ~HttpServer();

  std::uint16_t port() const;

  struct Core;

 private:
  explicit HttpServer(std::shared_ptr<Core> core);
  std::shared_ptr<Core> core_;
};

}  // namespace quelto
