// The real main server on a loopback port: what every request meets before its handler.
#include <gtest/gtest.h>

#include "custom_css/template.h"
#include "embedded_assets.h"
#include "server/route_table.h"
#include "support/test_server.h"
#include "support/answering_router.h"

namespace quelto {
namespace {

using testing::HttpReply;
using testing::HttpRequest;
using testing::TestServer;

// Each test gets a server of its own, so tokens, tabs and connections are not shared between
// tests.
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
  const Case cases[] = {{"127.0.0.1:" + port, 200}, {"localhost:" + port, 200}, {"[::1]:" + port, 200},
                        {"127.0.0.1", 403},         {"evil.example:" + port, 403}, {"0177.0.0.1:" + port, 403},
                        {"LOCALHOST:" + port, 403}, {"127.0.0.1:1", 403},           {"", 403}};
  for (const auto& c : cases) {
    // Starting from an authorised request leaves the host as the only reason for a refusal.
    HttpRequest request = server.authorised("GET", "/_custom_css/template");
    request.host = c.host;
    HttpReply reply = server.send(request);
    EXPECT_EQ(reply.status, c.status) << c.host;
    if (c.status == 403) {
      EXPECT_EQ(reply.body, "forbidden host");
    }
  }
  // Only one Host may be judged: a second one, even a good one, is refused.
  for (const std::string& second : {"127.0.0.1:" + port, "evil.example:" + port}) {
    // The first Host is the client's own good one, so the 400 comes from the count and not from
    // the second value.
    HttpRequest request = server.authorised("GET", "/_custom_css/template");
    request.header("Host", second);
    HttpReply reply = server.send(request);
    EXPECT_EQ(reply.status, 400) << second;
    EXPECT_EQ(reply.body, "duplicate host header");
  }
}

// A GET may carry the token in the header or in the cookie. A POST needs the header, because a
// browser attaches cookies by itself, whereas a header has to be set by a page that knows the
// token.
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
  const std::string kTemplate(custom_css_template());  // what the probed route answers when let through
  // An origin on another localhost port passes, but the whole authority is judged: what stands
  // before an @ is only user information, and the host is what follows. Two Origin headers are
  // refused even when they are equal. A POST to the GET-only template route answers 403 without a
  // token and 405 with one, so the token is judged before the method.
  const Case cases[] = {
      {"GET", "/_custom_css/template", {{"x-quelto-token", token}}, 200, kTemplate},
      {"GET", "/_custom_css/template", {{"Cookie", "a=1; " + cookie}}, 200, kTemplate},
      {"GET", "/_custom_css/template", {}, 403, "invalid token"},
      {"GET", "/_custom_css/template", {{"Cookie", "quelto_token=" + token + "x"}}, 403, "invalid token"},
      {"GET", "/_custom_css/template", {{"x-quelto-token", token}, {"Origin", "http://localhost:9"}}, 200, kTemplate},
      {"GET", "/_custom_css/template", {{"x-quelto-token", token}, {"Origin", "http://evil.example"}}, 403, "forbidden origin"},
      {"GET", "/_custom_css/template", {{"x-quelto-token", token}, {"Origin", "null"}}, 403, "forbidden origin"},
      {"GET", "/_custom_css/template", {{"x-quelto-token", token}, {"Origin", "http://localhost:9@evil.example"}}, 403,
       "forbidden origin"},
      {"GET", "/_custom_css/template", {{"x-quelto-token", token}, {"Origin", "http://localhost:9"}, {"Origin", "http://evil.example"}},
       400, "duplicate origin header"},
      {"GET", "/_custom_css/template", {{"x-quelto-token", token}, {"Origin", "http://localhost:9"}, {"Origin", "http://localhost:9"}},
       400, "duplicate origin header"},
      {"GET", "/_static/highlight.min.css", {}, 404, "highlight css not cached"},
      {"GET", "/_editorjs/editor.js", {}, 200, std::string(find_embedded_asset("editor/editor.js").value_or("missing"))},
      // Only a route that anyone may read is public, not every path that looks like its neighbours:
      // these reach the document folder's file server, which needs the token.
      {"GET", "/_static/no-such.png", {}, 403, "invalid token"},
      {"GET", "/_editorjs/no-such.png", {}, 403, "invalid token"},
      {"POST", "/_reload", {}, 403, "invalid token"},
      {"POST", "/_reload", {{"Cookie", cookie}}, 403, "invalid token"},
      {"POST", "/_reload", {{"x-quelto-token", token}}, 200, R"({"ok":true})"},
      {"POST", "/_reload", {{"x-quelto-token", token.substr(0, 63) + "X"}}, 403, "invalid token"},
      {"POST", "/_custom_css/template", {{"x-quelto-token", token}}, 405, ""},
      {"POST", "/_custom_css/template", {}, 403, "invalid token"},
      {"DELETE", "/_reload", {{"x-quelto-token", token}}, 405, ""},
  };
  for (const auto& c : cases) {
    // Built by hand and not by authorised(), so the row's headers alone decide about the token.
    HttpRequest request;
    request.method = c.method;
    request.target = c.target;
    // Without a tab header, rows meant for another rule could stop at the tab rule's 400.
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

// The token leaves the address: the answer sends the page to the same address without it, with the
// cookie that lets its later requests through.
TEST_F(ServerGuards, AGetWithTheTokenParameterIsRedirectedWithTheCookie) {
  const std::string token = server.state().token;
  HttpRequest request;
  // The token is given twice and both must go; a=1 and b=%2B stay in order and keep their
  // encoding.
  request.target = "/_tabs/resync?a=1&token=" + token + "&b=%2B&token=" + token;
  HttpReply reply = server.send(request);
  EXPECT_EQ(reply.status, 303);
  EXPECT_EQ(reply.header("location"), "/_tabs/resync?a=1&b=%2B");
  // HttpOnly keeps the cookie from scripts, and SameSite=Strict keeps it off requests that other
  // sites start.
  EXPECT_EQ(reply.header("set-cookie"), "quelto_token=" + token + "; HttpOnly; SameSite=Strict; Path=/");
  // A stored redirect would hold the cookie's value, so caches are told not to keep it.
  EXPECT_EQ(reply.header("cache-control"), "no-store");
  // With the token as the only parameter, the question mark goes too.
  request.target = "/?token=" + token;
  EXPECT_EQ(server.send(request).header("location"), "/");

  request.target = "/_tabs/resync?token=wrong";
  EXPECT_EQ(server.send(request).status, 403);
  // A request that shows its token in the header gets no cookie.
  HttpRequest with_header = server.authorised("GET", "/_tabs/resync");
  EXPECT_EQ(server.send(with_header).header("set-cookie"), std::nullopt);
}

// The target is read before any guard decision: a dot segment or an encoded separator cannot lead
// out of a public prefix, and an absolute address counts only when it names this server.
TEST_F(ServerGuards, RequestTargetTable) {
  const std::string token = server.state().token;
  const std::string port = std::to_string(server.port());
  struct Case {
    std::string target;
    bool with_token;
    unsigned status;
  };
  // Dot segments are refused, not resolved, so even a valid token does not turn /_static/../_title
  // into /_title. %2e, %2f and %5c count as the characters they stand for. The two 404 rows pass
  // this check and get their answer further on: dots inside a name, as in a.b..c, are ordinary
  // characters. In an absolute target, too, the text before an @ is no host.
  const Case cases[] = {
      {"/_static/../../etc/passwd", false, 400},
      {"/_static/../_title", true, 400},
      {"/_editjs/%2e%2e/_title", false, 400},
      {"/_editjs/%2E%2e/_title", false, 400},
      {"/_editorjs/..%2f..%2fetc%2fpasswd", false, 400},
      {"/_static/katex/fonts/..%5c..%5cwin.ini", false, 400},
      {"/_static/katex/fonts/a%00b", false, 400},
      {"/_static/markmap/.", false, 400},
      {"/_static/katex/fonts/main.woff2", false, 404},
      {"/_static/katex/fonts/a.b..c", false, 404},
      {"http://evil.example/?token=" + token, false, 400},
      {"http://evil.example/_tabs/resync", true, 400},
      {"http://127.0.0.1:" + port + "@evil.example/_tabs/resync", true, 400},
      {"http://127.0.0.1:" + port + "/_tabs/resync", true, 200},
      {"*", true, 400},
      {"127.0.0.1:" + port, true, 400},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.target = c.target;
    if (c.with_token) request.header("x-quelto-token", token);
    HttpReply reply = server.send(request);
    EXPECT_EQ(reply.status, c.status) << c.target;
    // One row carries a valid token in an address that names another host. It must not earn the
    // cookie there.
    EXPECT_EQ(reply.header("set-cookie"), std::nullopt) << c.target;
    if (c.status == 400) {
      EXPECT_EQ(reply.body, "invalid request target") << c.target;
    }
  }
}

TEST_F(ServerGuards, TabHeaderRule) {
  const std::string token = server.state().token;
  struct Case {
    std::string method;
    std::string target;
    std::optional<std::string> tab;
    unsigned status;
  };
  // The header must hold the id of an open tab in its plain decimal spelling: 2 is known, while +2
  // and 02 are refused although they name the same number. /_unknown needs the header although no
  // API route has it: without one it answers 400, with one 404. /pic.png does without, and
  // /_events gives its tab in the query.
  const Case cases[] = {
      {"POST", "/_reload", std::nullopt, 400}, {"POST", "/_reload", "9", 400},      {"POST", "/_reload", "x", 400},
      {"POST", "/_reload", "2", 200},          {"POST", "/_reload", "+2", 400},       {"POST", "/_reload", "02", 400},
      {"GET", "/_title", std::nullopt, 400},   {"GET", "/_unknown", std::nullopt, 400},
      {"GET", "/_unknown", "1", 404},          {"GET", "/pic.png", std::nullopt, 404}, {"GET", "/_events?tab=1", std::nullopt, 200},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    request.method = c.method;
    request.target = c.target;
    request.header("x-quelto-token", token);
    if (c.tab) request.header("x-quelto-tab", *c.tab);
    // These rows open a connection of their own and compare the status alone; the continue skips
    // the body check.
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

// A head that cannot be read gets its status before the connection closes; the server goes on.
TEST_F(ServerGuards, FramingTable) {
  struct Case {
    std::string name;
    HttpRequest request;
    unsigned status;
  };
  // Each case takes a request that would pass and breaks one thing, so the status can be laid to
  // that change.
  auto with = [&](std::string method, auto change) {
    HttpRequest request = server.authorised(std::move(method), "/_tabs/resync");
    change(request);
    return request;
  };
  // Two lengths, or a length beside chunked, leave it open where the body ends, and bytes of one
  // request could be read as the next. Versions that are well formed but not spoken here get 505,
  // like the malformed one. The huge head holds a single field of 70 KiB.
  const Case cases[] = {
      {"bad method", with("G(T", [](HttpRequest&) {}), 400},
      {"bad version", with("GET", [](HttpRequest& r) { r.version = "HTTP/1.x"; }), 505},
      {"version 2.0", with("GET", [](HttpRequest& r) { r.version = "HTTP/2.0"; }), 505},
      {"version 0.9", with("GET", [](HttpRequest& r) { r.version = "HTTP/0.9"; }), 505},
      {"huge head", with("GET", [](HttpRequest& r) { r.header("x-filler", std::string(70 * 1024, 'a')); }), 431},
      {"bad length", with("POST", [](HttpRequest& r) { r.header("Content-Length", "12x"); }), 400},
      {"two lengths", with("POST", [](HttpRequest& r) {
         r.header("Content-Length", "2").header("Content-Length", "3");
       }), 400},
      {"length and chunked", with("POST", [](HttpRequest& r) {
         r.header("Content-Length", "2").header("Transfer-Encoding", "chunked");
       }), 400},
      {"bad field", with("GET", [](HttpRequest& r) { r.header("bad name", "x"); }), 400},
  };
  for (const auto& c : cases) {
    testing::HttpConnection connection(server.port());
    HttpReply reply = connection.send(c.request);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(reply.header("connection"), "close") << c.name;
    // A status of 0 stands for no answer: the next request must find the connection closed, since
    // after such an error the start of another head is uncertain.
    EXPECT_EQ(connection.send(server.authorised("GET", "/_tabs/resync")).status, 0u) << c.name << ": closed";
  }
  EXPECT_EQ(server.send(server.authorised("GET", "/_tabs/resync")).status, 200u);
}

// Every answer, guard refusals and JSON included, tells the browser not to guess its type.
TEST_F(ServerGuards, EveryAnswerCarriesNosniff) {
  HttpRequest no_token;
  no_token.target = "/_custom_css/template";
  // The four requests end as two handler answers, a 405 for the wrong method and a 403 for the
  // missing token.
  for (const auto& request : {server.authorised("GET", "/_tabs/resync"), server.authorised("GET", "/_custom_css/template"),
                              server.authorised("POST", "/_custom_css/template"), no_token})
    EXPECT_EQ(server.send(request).header("x-content-type-options"), "nosniff") << request.target;
}

TEST_F(ServerGuards, KeepAliveConnectionServesSeveralRequests) {
  testing::HttpConnection connection(server.port());
  // All three go over one connection; had the server closed it after an answer, the next status
  // would not be 200.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(connection.send(server.authorised("GET", "/_tabs/resync")).status, 200);
}

}  // namespace
}  // namespace quelto

namespace quelto {
namespace {

TEST(WindowRouter, GuardsButNoTabRuleAndTheDefaultBodyLimit) {
  Runtime runtime(1, 1);
  // The handlers bound here answer 204, so a 204 means that the request passed the guards and that
  // its body, if the route takes one, decoded. None of the requests below names a tab.
  auto server = HttpServer::start(runtime, ServerSetup{testing::answering_router(welcome_routes(), 204), "wtoken", nullptr}, 0);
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
  EXPECT_EQ(post("/_settings/action", "wtoken", R"({"action":"set_tabs","enabled":true})").status, 204);
  // The same body got a token error above; with the token it reaches decoding, where "action" is
  // missing.
  EXPECT_EQ(post("/_settings/action", "wtoken", "{}").status, 422);
  // One byte over 2 MiB. Blanks alone would not decode either, but the length is judged first.
  EXPECT_EQ(post("/_settings/action", "wtoken", std::string(2097153, ' ')).status, 413);
  // /_reload belongs to the main table, and this table has no catch-all to take it.
  EXPECT_EQ(post("/_reload", "wtoken", "{}").status, 404);

  HttpRequest get;
  get.target = "/_settings/status";
  get.header("x-quelto-token", "wtoken");
  EXPECT_EQ(testing::http_send(port, get).status, 204);
}

}  // namespace
}  // namespace quelto

namespace quelto {
namespace {

// Files beside a document never reach a page as scripts, whatever type their handler names.
TEST(DocumentFiles, AreNeverAnsweredAsScripts) {
  // The document route gets a handler that claims whatever type the query names. What reaches the
  // client then shows what the server does to the answer after the handler.
  TestServer server(1, {}, [](Router& router, Runtime&) {
    router.bind("GET", "/*path", [](Request&& request, Reply reply) {
      Response response = Response::empty(200);
      if (auto type = request.query.find("type"); type != request.query.end())
        response.headers.add("Content-Type", type->second);
      response.body = "window.__ran = true;";
      reply(std::move(response));
    });
  });
  struct Case {
    std::string type;  // empty: none named
    std::string answered;
  };
  // Letter case, parameters and variants such as javascript1.5 or x-ecmascript do not hide a
  // script type: all four become plain text. image/png passes unchanged, and an answer without a
  // type is labelled application/octet-stream.
  const Case cases[] = {
      {"text/javascript", "text/plain; charset=utf-8"},
      {"Application/JavaScript;%20charset=utf-8", "text/plain; charset=utf-8"},
      {"text/javascript1.5", "text/plain; charset=utf-8"},
      {"application/x-ecmascript", "text/plain; charset=utf-8"},
      {"image/png", "image/png"},
      {"", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    HttpRequest request = server.authorised("GET", "/notes/run.js" + (c.type.empty() ? "" : "?type=" + c.type));
    HttpReply reply = server.send(request);
    EXPECT_EQ(reply.status, 200) << c.type;
    EXPECT_EQ(reply.header("content-type"), c.answered) << c.type;
    EXPECT_EQ(reply.header("x-content-type-options"), "nosniff") << c.type;
    // A sandbox policy without allowances stops scripts even in a file that is opened as a page of
    // its own, such as HTML.
    EXPECT_EQ(reply.header("content-security-policy"), "sandbox") << c.type;
  }
}

}  // namespace
}  // namespace quelto
