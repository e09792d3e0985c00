// Connections spread over the server's event loops: one client after another, as a browser opens
// them, must not all land on the same loops.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/runtime.h"
#include "support/http_client.h"
#include "support/test_server.h"

namespace quelto {
namespace {

using testing::HttpConnection;
using testing::TestServer;

TEST(ConnectionSpread, ClientsArrivingOneByOneUseEveryLoop) {
  TestServer server(2, {}, [](Router& router, Runtime&) {
    router.bind("GET", "/_fonts", [](Request&&, Reply reply) {
      reply(Response::json(200, std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()))));
    });
  });
  const std::size_t loops = Runtime::default_io_threads();
  std::vector<std::unique_ptr<HttpConnection>> open;  // kept open, as a browser keeps its connections
  std::set<std::string> threads;
  for (std::size_t i = 0; i < loops; ++i) {
    open.push_back(std::make_unique<HttpConnection>(server.port()));
    threads.insert(open.back()->send(server.authorised("GET", "/_fonts")).body);
  }
  EXPECT_EQ(threads.size(), loops);
}

}  // namespace
}  // namespace quelto
