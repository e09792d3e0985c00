// Route modules' handler forms over the real server: decoded records reach the handler, optional
// bodies arrive as "none", and blocking handlers answer from the pool.
#include "server/typed_handler.h"

#include <gtest/gtest.h>

#include "server/bodies/edit_bodies.h"
#include "server/bodies/tab_document_bodies.h"
#include "support/test_server.h"

namespace quelto {
namespace {

using testing::TestServer;

// Binds one route for each handler form. The server is built in the return statement and handed
// out without a copy or move.
TestServer server_with_handlers() {
  return TestServer(2, {}, [](Router& router, Runtime& runtime) {
    router.bind("POST", "/_live/nav", with_body<LiveNavRequest>([](Request&&, LiveNavRequest body, Reply reply) {
                  reply(Response::json(200, "{\"line\":" + std::to_string(body.line) + "}"));
                }));
    // Keeps two cases apart that are easily merged: no body at all answers none, while a body that
    // lacks a path answers no path.
    router.bind("POST", "/_favorite",
                with_optional_body<FavoriteToggleRequest>([](Request&&, std::optional<FavoriteToggleRequest> body,
                                                             Reply reply) {
                  reply(Response::json(200, !body ? "none" : body->path.value_or("no path")));
                }));
    // This form needs the runtime, because the handler runs on its blocking pool.
    router.bind("GET", "/_fonts", on_blocking_pool(runtime, [](Request&& request, Reply reply) {
                  reply(Response::json(200, request.query["q"]));
                }));
    // The reply is destroyed uncalled when the handler returns. The client must still get an
    // answer, which is the 500 checked below.
    router.bind("GET", "/_library", [](Request&&, Reply) { /* drops its reply */ });
  });
}

TEST(TypedHandlers, RecordsOptionalBodiesAndBlockingHandlers) {
  TestServer server = server_with_handlers();
  // The content type is a parameter because it decides whether an optional body is decoded at all.
  auto post = [&](std::string path, std::string content_type, std::string body) {
    auto request = server.authorised("POST", std::move(path));
    request.header("Content-Type", std::move(content_type));
    request.body = std::move(body);
    return server.send(request);
  };
  EXPECT_EQ(post("/_live/nav", "application/json", R"({"line":7})").body, R"({"line":7})");
  // Well-formed JSON with a string where the record wants a number: the answer is 422 and the
  // handler does not run.
  EXPECT_EQ(post("/_live/nav", "application/json", R"({"line":"7"})").status, 422);
  // The same text as in the next check, but sent as text/plain, so it counts as no body rather
  // than as an error.
  EXPECT_EQ(post("/_favorite", "text/plain", R"({"path":"a"})").body, "none");
  EXPECT_EQ(post("/_favorite", "application/json", R"({"path":"a"})").body, "a");
  EXPECT_EQ(post("/_favorite", "application/json", "{}").body, "no path");
  // The query arrives decoded: the plus becomes a space and %21 an exclamation mark.
  EXPECT_EQ(server.send(server.authorised("GET", "/_fonts?q=a+b%21")).body, "a b!");
  EXPECT_EQ(server.send(server.authorised("GET", "/_library")).status, 500);
}

}  // namespace
}  // namespace quelto
