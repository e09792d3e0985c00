/*
 * Starts the program's HTTP server for a test and makes requests that it accepts. Tabs are added
 * first, then the router is built, the caller's own handlers are bound, and the finished router is
 * moved into the server. The state, which holds the access token, is shared with the server, so a
 * request can be given the matching token.
 */
#include "support/test_server.h"

#include <stdexcept>

#include "bastle_host/init_bastle.h"
#include "server/access_token.h"
#include "server/build_router.h"

namespace quelto::testing {

std::shared_ptr<TabState> add_tab(AppState& state, const std::string& md_file) {
  auto tab = std::make_shared<TabState>(state.take_tab_id(), TabSeed{.md_file = md_file});
  state.tabs.write([&](TabList& tabs) { tabs.push_back(tab); });
  return tab;
}

TestServer::TestServer(int tab_count, EventStreamTiming event_timing,
                       const std::function<void(Router&, Runtime&)>& bind, WindowFlags flags)
    : state_(std::make_shared<AppState>(make_access_token(), flags)), runtime_(std::make_unique<Runtime>()) {
  for (int i = 0; i < tab_count; ++i) add_tab(*state_);
  init_bastle();  // the update, tools and feedback routes read the support library's settings
  Router router = build_router(state_, *runtime_);
  if (bind) bind(router, *runtime_);
  // Port 0 lets the system choose a free one, which is read back below once the server runs.
  auto started = HttpServer::start(*runtime_, ServerSetup{std::move(router), state_->token, state_, event_timing}, 0);
  if (!started) throw std::runtime_error(started.error());
  server_ = std::move(*started);
  state_->server_port = server_->port();
}

TestServer::~TestServer() {
  // The server was started on the runtime, so it has to go first.
  server_.reset();
  runtime_.reset();
}

HttpRequest TestServer::authorised(std::string method, std::string target) const {
  HttpRequest request;
  request.method = std::move(method);
  request.target = std::move(target);
  request.header("x-quelto-token", state_->token).header("x-quelto-tab", "1");
  return request;
}

}  // namespace quelto::testing
