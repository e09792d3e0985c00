// The real main server on a loopback port: what every request meets before its handler.
#include <gtest/gtest.h>

#include "server/route_table.h"
#include "support/test_server.h"

namespace quelto {
namespace {

using testing::HttpReply;
using testing::HttpRequest;
using testing::TestServer;

class ServerGuards : public ::testing::Test {
 protected:
  TestServer server;
};

TEST_F(ServerGuards, HostMustNameThisServerExactly) {
  const std::string port = std::to_string(server.port());
  struct Case {
    std::string host;
    unsigned status;
  };
  const Case cases[] = {{"127.0.0.1:" + port, 501}, {"localhost:" + port, 501}, {"[::1]:" + port, 501},
                        {"127.0.0.1", 403},         {"evil.example:" + port, 403}, {"0177.0.0.1:" + port, 403},
                        {"LOCALHOST:" + port, 403}, {"127.0.0.1:1", 403},           {"", 403}};
  for (const auto& c : cases) {
    HttpRequest request = server.authorised("GET", "/_fonts");
    request.host = c.host;
    HttpReply reply = server.send(request);
    EXPECT_EQ(reply.status, c.status) << c.host;
    if (c.status == 403) {
      EXPECT_EQ(reply.body, "forbidden host");
    }
  }
}

TEST_F(ServerGuards, OriginAndTokenTable) {
  struct Case {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // besides the tab header
    unsigned status;
    std::string body;
  };
  const std::string token = server.state().token;
  const std::string cookie = "quelto_token=" + token;
  const Case cases[] = {
      {"GET", "/_fonts", {{"x-quelto-token", token}}, 501, R"({"ok":false,"error":"not implemented"})"},
      {"GET", "/_fonts", {{"Cookie", "a=1; " + cookie}}, 501, R"({"ok":false,"error":"not implemented"})"},
      {"GET", "/_fonts", {}, 403, "invalid token"},
      {"GET", "/_fonts", {{"Cookie", "quelto_token=" + token + "x"}}, 403, "invalid token"},
      {"GET", "/_fonts", {{"x-quelto-token", token}, {"Origin", "http://localhost:9"}}, 501,
       R"({"ok":false,"error":"not implemented"})"},
      {"GET", "/_fonts", {{"x-quelto-token", token}, {"Origin", "http://evil.example"}}, 403, "forbidden origin"},
      {"GET", "/_fonts", {{"x-quelto-token", token}, {"Origin", "null"}}, 403, "forbidden origin"},
      {"GET", "/_static/highlight.min.css", {}, 501, R"({"ok":false,"error":"not implemented"})"},
      {"GET", "/_editorjs/cm6.js", {}, 501, R"({"ok":false,"error":"not implemented"})"},
      {"POST", "/_reload", {}, 403, "invalid token"},
      {"POST", "/_reload", {{"Cookie", cookie}}, 403, "invalid token"},
      {"POST", "/_reload", {{"x-quelto-token", token}}, 200, R"({"ok":true})"},
      {"POST", "/_reload", {{"x-quelto-token", token.substr(0, 63) + "X"}}, 403, "invalid token"},
      {"POST", "/_fonts", {{"x-quelto-token", token}}, 405, ""},
      {"POST", "/_fonts", {}, 403, "invalid token"},
      {"DELETE", "/_reload", {{"x-quelto-token", token}}, 405, ""},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.method = c.method;
    request.target = c.target;
    request.header("x-quelto-tab", "1");
    for (const auto& [name, value] : c.headers) request.header(name, value);
    HttpReply reply = server.send(request);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target << " #" << (&c - cases);
    EXPECT_EQ(reply.body, c.body) << c.method << " " << c.target << " #" << (&c - cases);
    if (c.status == 403) {
      EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
    }
  }
}

TEST_F(ServerGuards, AGetWithTheTokenParameterGetsTheCookie) {
  HttpRequest request;
  request.target = "/_tabs/resync?token=" + server.state().token;
  HttpReply reply = server.send(request);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("set-cookie"), "quelto_token=" + server.state().token + "; HttpOnly; SameSite=Strict; Path=/");

  request.target = "/_tabs/resync?token=wrong";
  EXPECT_EQ(server.send(request).status, 403);
  HttpRequest with_header = server.authorised("GET", "/_tabs/resync");
  EXPECT_EQ(server.send(with_header).header("set-cookie"), std::nullopt);
}

TEST_F(ServerGuards, TabHeaderRule) {
  const std::string token = server.state().token;
  struct Case {
    std::string method;
    std::string target;
    std::optional<std::string> tab;
    unsigned status;
  };
  const Case cases[] = {
      {"POST", "/_reload", std::nullopt, 400}, {"POST", "/_reload", "9", 400},      {"POST", "/_reload", "x", 400},
      {"POST", "/_reload", "+2", 200},         {"GET", "/_title", std::nullopt, 400}, {"GET", "/_unknown", std::nullopt, 400},
      {"GET", "/_unknown", "1", 501},          {"GET", "/pic.png", std::nullopt, 501}, {"GET", "/_events?tab=1", std::nullopt, 200},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.method = c.method;
    request.target = c.target;
    request.header("x-quelto-token", token);
    if (c.tab) request.header("x-quelto-tab", *c.tab);
    if (c.target.starts_with("/_events")) {
      testing::HttpConnection stream(server.port());
      EXPECT_EQ(stream.start(request).status, c.status);
      continue;
    }
    HttpReply reply = server.send(request);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.target;
    if (c.status == 400) {
      EXPECT_EQ(reply.body, "missing or unknown x-quelto-tab header");
    }
  }
  // The token rule is judged first: a request failing both gets the 403.
  HttpRequest neither;
  neither.method = "POST";
  neither.target = "/_reload";
  EXPECT_EQ(server.send(neither).status, 403);
}

TEST_F(ServerGuards, MalformedRequestsAreDroppedAndTheServerGoesOn) {
  HttpRequest bad_method = server.authorised("G(T", "/_tabs/resync");
  HttpRequest huge_head = server.authorised("GET", "/_tabs/resync");
  huge_head.header("x-filler", std::string(70 * 1024, 'a'));
  HttpRequest bad_length = server.authorised("POST", "/_live/nav");
  bad_length.header("Content-Length", "12x");
  for (const auto* request : {&bad_method, &huge_head, &bad_length}) EXPECT_EQ(server.send(*request).status, 0u);
  EXPECT_EQ(server.send(server.authorised("GET", "/_tabs/resync")).status, 200u);
}

TEST_F(ServerGuards, KeepAliveConnectionServesSeveralRequests) {
  testing::HttpConnection connection(server.port());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(connection.send(server.authorised("GET", "/_tabs/resync")).status, 200);
}

}  // namespace
}  // namespace quelto

namespace quelto {
namespace {

TEST(WindowRouter, GuardsButNoTabRuleAndTheDefaultBodyLimit) {
  Runtime runtime(1, 1);
  auto server = HttpServer::start(runtime, ServerSetup{Router(welcome_routes()), "wtoken", nullptr}, 0);
  ASSERT_TRUE(server.has_value());
  const auto port = (*server)->port();
  auto post = [&](std::string path, std::optional<std::string> token, std::string body) {
    HttpRequest request;
    request.method = "POST";
    request.target = std::move(path);
    if (token) request.header("x-quelto-token", *token);
    request.header("Content-Type", "application/json");
    request.body = std::move(body);
    request.expect_continue = true;
    return testing::http_send(port, request);
  };
  EXPECT_EQ(post("/_settings/action", std::nullopt, "{}").body, "invalid token");
  EXPECT_EQ(post("/_settings/action", "wtoken", R"({"action":"set_tabs","enabled":true})").status, 501);
  EXPECT_EQ(post("/_settings/action", "wtoken", "{}").status, 422);
  EXPECT_EQ(post("/_settings/action", "wtoken", std::string(2097153, ' ')).status, 413);
  EXPECT_EQ(post("/_reload", "wtoken", "{}").status, 404);

  HttpRequest get;
  get.target = "/_settings/status";
  get.header("x-quelto-token", "wtoken");
  EXPECT_EQ(testing::http_send(port, get).status, 501);
}

}  // namespace
}  // namespace quelto
