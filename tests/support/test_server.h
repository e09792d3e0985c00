#pragma once
// The real main server on an ephemeral loopback port over a small AppState, for integration tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/http_server.h"
#include "support/http_client.h"

namespace quelto::testing {

// Appends a tab to the state as the shell's tab builders do (blank when the path is empty).
std::shared_ptr<TabState> add_tab(AppState& state, const std::string& md_file = {});

class TestServer {
 public:
  // A state with `tab_count` blank tabs (ids 1, 2, ...), the first active, and the window flags.
  // `bind` may bind further handlers on the main router before the server starts.
  explicit TestServer(int tab_count = 2, EventStreamTiming event_timing = {},
                      const std::function<void(Router&, Runtime&)>& bind = {}, WindowFlags flags = {});
  ~TestServer();

  AppState& state() { return *state_; }
  // Set before `bind` runs, so a binder may hand it to the routes it binds.
  const std::shared_ptr<AppState>& shared_state() const { return state_; }
  std::uint16_t port() const { return server_->port(); }

  // A request with the right token and the tab header of tab 1.
  HttpRequest authorised(std::string method, std::string target) const;
  HttpReply send(const HttpRequest& request) const { return http_send(port(), request); }

 private:
  std::shared_ptr<AppState> state_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<HttpServer> server_;
};

}  // namespace quelto::testing
