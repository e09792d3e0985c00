/*
 * Checks the route tables and the Router built from them. A table row gives a path, its methods, a
 * body limit and the record its body decodes to; a Router takes such rows, has handlers bound to
 * them, and answers a lookup with the found row, a 404 or a 405. Lookups work without handlers, so
 * those tests bind none. The binding tests show that a server refuses a router with unbound rows
 * and that a handler's record must fit its row.
 */
#include "server/router.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "runtime/runtime.h"
#include "server/bodies/tab_document_bodies.h"
#include "server/build_router.h"
#include "server/diffview/diff_router.h"
#include "server/http_server.h"
#include "server/script_routes.h"
#include "server/typed_handler.h"
#include "server/welcome/welcome_router.h"

namespace quelto {
namespace {

std::string matched_path(const Router& router, std::string_view method, std::string_view path) {
  auto match = router.find(method, path);
  if (std::holds_alternative<Router::MethodNotAllowed>(match)) return "405";
  if (std::holds_alternative<Router::NotFound>(match)) return "404";
  return std::string(std::get<Router::Found>(match).route->path);
}

// The API's 118 routes and 124 handlers, the program's icon for the browser, and the tab pages' shared assets.
TEST(RouteTable, MainTableCountsAndBodyLimits) {
  auto routes = main_routes();
  ASSERT_EQ(routes.size(), 120u);
  EXPECT_EQ(routes.back().path, "/_page/:file");
  std::size_t handlers = 0;
  // A row for both methods counts twice: 126 handlers on 120 rows mean that six rows take GET and
  // POST.
  for (const auto& route : routes) handlers += route.methods == Methods::get_post ? 2 : 1;
  EXPECT_EQ(handlers, 126u);
  const std::map<std::string_view, std::size_t> own_limits = {
      {"/_export_image", 67108864}, {"/_edit/save", 134217728}, {"/_export_md", 134217728},
      {"/_edit/render", 134217728}, {"/_edit/asset", 52428800}};
  for (std::size_t i = 0; i < routes.size(); ++i) {
    auto own = own_limits.find(routes[i].path);
    // The expected default goes by position: rows 0 to 69 get 8 MiB and later ones 2 MiB, unless
    // the path has a limit of its own. A row added to the first group moves the border, so the 70
    // and the check of row 69 below must follow.
    std::size_t expected = own != own_limits.end() ? own->second : i < 70 ? 8388608u : 2097152u;
    EXPECT_EQ(routes[i].body_limit, expected) << routes[i].path;
  }
  EXPECT_EQ(routes[69].path, "/_ext/api");
  EXPECT_EQ(welcome_routes().size(), 21u);
  EXPECT_EQ(diff_routes().size(), 5u);
}

// The page's policy lets scripts load from these routes alone: each is a GET route of the main table,
// and every script route of that table is among them (extension files are read, not loaded).
TEST(RouteTable, OwnScriptRoutesAreTheTablesScriptRoutes) {
  std::set<std::string_view> table;
  for (const auto& route : main_routes())
    if (allows(route.methods, "GET")) table.insert(route.path);
  // The two iterators come from two calls, so own_script_routes() must give access to the same
  // storage each time.
  std::set<std::string_view> listed(own_script_routes().begin(), own_script_routes().end());
  for (auto route : listed) EXPECT_TRUE(table.contains(route)) << route;
  // The other direction: only paths ending in .js are held to the list. The extension pattern ends
  // in *file, slips past this loop and gets its own check below.
  for (auto route : table) {
    if (route.ends_with(".js")) {
      EXPECT_TRUE(listed.contains(route)) << route;
    }
  }
  EXPECT_FALSE(listed.contains("/_ext/:id/*file"));
  EXPECT_EQ(own_script_sources("localhost:9")[0], "http://localhost:9/_i18n.js");
  EXPECT_TRUE(own_script_sources("[::1]:9").empty());
}

TEST(Router, LiteralBeatsParameterBeatsCatchAll) {
  Router router(main_routes());
  EXPECT_EQ(matched_path(router, "GET", "/_ext/store"), "/_ext/store");
  EXPECT_EQ(matched_path(router, "GET", "/_ext/demo/main.js"), "/_ext/:id/*file");
  EXPECT_EQ(matched_path(router, "GET", "/_ext/demo/a/b.js"), "/_ext/:id/*file");
  EXPECT_EQ(matched_path(router, "GET", "/_static/katex/fonts/KaTeX_Main.woff2"), "/_static/katex/fonts/:font");
  EXPECT_EQ(matched_path(router, "GET", "/_static/logo.png"), "/_static/logo.png");
  EXPECT_EQ(matched_path(router, "GET", "/notes/pic.png"), "/*path");
  // An unknown path is not a 404 here: the catch-all takes it.
  EXPECT_EQ(matched_path(router, "GET", "/_unregistered"), "/*path");
  EXPECT_EQ(matched_path(router, "GET", "/"), "/");
  EXPECT_EQ(matched_path(router, "HEAD", "/_fonts"), "/_fonts");

  auto found = std::get<Router::Found>(router.find("GET", "/_ext/my%20ext/dir/a%2Bb.js"));
  // Values arrive percent-decoded, and a catch-all value keeps its slashes.
  EXPECT_EQ(found.params.at("id"), "my ext");
  EXPECT_EQ(found.params.at("file"), "dir/a+b.js");
}

// Parameters name files: a value that would leave its folder matches no route, whatever the spelling.
TEST(Router, ParametersThatLeaveTheirFolderMatchNothing) {
  Router router(main_routes());
  // Decoded, %2e is a dot, %2f a slash, %5c a backslash and %00 a NUL. The check has to see the
  // decoded value, or %2e%2e would pass as an ordinary name.
  for (std::string_view path : {"/_static/katex/fonts/%2e%2e", "/_static/markmap/..%2fx.js", "/_ext/%2e/main.js",
                                "/_ext/demo/a/%2E%2E/b.js", "/_ext/demo/a%5cb.js", "/notes/%00.md", "/notes/../x.md"})
    EXPECT_EQ(matched_path(router, "GET", path), "404") << path;
  // Two dots inside a longer name do not make it a parent segment.
  EXPECT_EQ(matched_path(router, "GET", "/notes/a..b.md"), "/*path");
}

TEST(Router, OtherMethodsOnAKnownPathAreNotAllowed) {
  Router router(main_routes());
  EXPECT_EQ(matched_path(router, "POST", "/_fonts"), "405");
  EXPECT_EQ(matched_path(router, "DELETE", "/_editor"), "405");
  // The GET catch-all matches this path, so a POST to it gives 405. The diff table has no
  // catch-all, hence the 404 below.
  EXPECT_EQ(matched_path(router, "POST", "/any/file.md"), "405");
  Router diff(diff_routes());
  EXPECT_EQ(matched_path(diff, "GET", "/nothing"), "404");
}

// A route left unbound would reach no handler: each router binds every method of every row, and a
// server refuses a router that does not.
TEST(Router, EveryRouterBindsEveryRoute) {
  auto state = std::make_shared<AppState>("t", WindowFlags{});
  Runtime runtime(1, 1);
  const struct {
    const char* name;
    Router router;
  } routers[] = {
      {"main", build_router(state, runtime)},
      {"welcome", build_welcome_router({}, "t", runtime)},
      {"diff", build_diff_router({}, runtime)},
  };
  for (const auto& [name, router] : routers) EXPECT_EQ(router.unbound(), std::vector<std::string>{}) << name;

  // Straight from the table, no row has a handler yet.
  Router partial(diff_routes());
  EXPECT_EQ(partial.unbound().size(), diff_routes().size());
  auto refused = HttpServer::start(runtime, ServerSetup{std::move(partial), "t", nullptr}, 0);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("the router has no handler for GET /")) << refused.error();

  Router router(main_routes());
  // /_fonts takes no POST, as the 405 above shows, so binding a handler for it is a programming
  // mistake and throws.
  EXPECT_THROW(router.bind("POST", "/_fonts", [](Request&&, Reply) {}), std::logic_error);
}

// A typed handler takes exactly its row's record, as required or optional as the row says; a handler
// that reads the body as text fits any row.
TEST(Router, ATypedHandlerMustTakeItsRoutesRecord) {
  auto tab_path = [](Request&&, TabPathBody, Reply) {};
  auto maybe_tab_path = [](Request&&, std::optional<TabPathBody>, Reply) {};
  auto favorite = [](Request&&, FavoriteToggleRequest, Reply) {};
  auto maybe_favorite = [](Request&&, std::optional<FavoriteToggleRequest>, Reply) {};
  struct Case {
    std::string_view method;
    std::string_view path;
    Handler handler;
    bool binds;
  };
  // Both the record type and whether it is optional are compared: /_tabs/open refuses its own
  // record when taken as optional, and /_favorite refuses its own when taken as required. The last
  // handler names no record and so fits.
  const Case cases[] = {
      {"POST", "/_tabs/open", with_body<TabPathBody>(tab_path), true},
      {"POST", "/_tabs/open", with_body<FavoriteToggleRequest>(favorite), false},
      {"POST", "/_tabs/open", with_optional_body<TabPathBody>(maybe_tab_path), false},
      {"POST", "/_favorite", with_optional_body<FavoriteToggleRequest>(maybe_favorite), true},
      {"POST", "/_favorite", with_body<FavoriteToggleRequest>(favorite), false},
      {"POST", "/_reload", with_body<TabPathBody>(tab_path), false},
      {"GET", "/_editor", with_body<TabPathBody>(tab_path), false},
      {"POST", "/_tabs/open", [](Request&&, Reply) {}, true},
  };
  Runtime runtime(1, 1);
  for (const auto& c : cases) {
    // A new router for each case, so no earlier binding can decide the outcome.
    Router router(main_routes());
    auto bind = [&] { router.bind(c.method, c.path, on_blocking_pool(runtime, c.handler)); };  // keeps the record
    if (c.binds) {
      EXPECT_NO_THROW(bind()) << c.path << " #" << (&c - cases);
    } else {
      EXPECT_THROW(bind(), std::logic_error) << c.path << " #" << (&c - cases);
    }
  }
}

}  // namespace
}  // namespace quelto
