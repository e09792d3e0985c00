/*
 * Requests the main server's window-level routes (title, welcome dialog, icons and scripts) and
 * compares headers and bodies with the embedded assets and script functions they come from. The
 * ShellRoutes tests share a fixture with two tabs and temporary user folders; they write the
 * configuration or the custom icon straight to disk and then send a request. Requests made through
 * authorised() carry the credentials, while those built from a bare target show that the route
 * answers without them. The comparison window has a separate router and token, so its test starts
 * its own server.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/paths.h"
#include "embedded_assets.h"
#include "pages/page_scripts.h"
#include "server/diffview/diff_router.h"
#include "server/route_table.h"
#include "server/shell/diff_content.h"
#include "server/shell/script_bundles.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

using testing::HttpReply;
using testing::write_file;

class ShellRoutes : public ::testing::Test {
 protected:
  HttpReply get(const std::string& target) const { return server.send(server.authorised("GET", target)); }

  // Declared before the server so that the folders are in place when it is built and are destroyed
  // after it.
  testing::TempUserFolders folders;
  testing::TestServer server{2};
};

TEST_F(ShellRoutes, TitleFollowsTheTabHeaderAndTheTitleFormat) {
  write_file(config_file_path(), R"({"ui":{"title_format":"filename"}})");
  auto tab = testing::add_tab(server.state(), "/docs/it's.md");
  server.state().maximized = true;
  auto request = server.authorised("GET", "/_title");
  // Replaces the tab named by the last header that authorised() adds. A header added after that
  // one would be overwritten instead, and the request would still name the old tab.
  request.headers.back().second = std::to_string(tab->id);
  HttpReply reply = server.send(request);
  EXPECT_EQ(reply.header("content-type"), "application/json");
  // Compared as raw text, so the order of the members counts and the apostrophe must stay
  // unescaped.
  EXPECT_EQ(reply.body, R"({"title":"it's.md - quelto","maximized":true})");
  // A placeholder tab has the new-tab title.
  EXPECT_TRUE(nlohmann::json::parse(get("/_title").body)["title"].get<std::string>().ends_with(" - quelto"));
}

TEST_F(ShellRoutes, WelcomeDialogFallsBackToTheActiveTab) {
  write_file(config_file_path(), R"({"theme":"</script>"})");
  // The index counts from 0 and the ids from 1, so tab 2 is the active one. The targets name no
  // number, an unknown tab and tab 2 itself, and all must end at tab 2.
  server.state().active_index = 1;
  for (const char* target : {"/welcome-dialog?tab=abc", "/welcome-dialog?tab=99", "/welcome-dialog?tab=2"}) {
    HttpReply reply = get(target);
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.header("cache-control"), "no-store");
    EXPECT_TRUE(reply.header("content-security-policy").has_value());
    EXPECT_NE(reply.body.find("window.__MD_TAB=2;"), std::string::npos) << target;
    // The welcome page itself: the association card and the open mode.
    EXPECT_NE(reply.body.find("id=\"assoc-card\""), std::string::npos);
    EXPECT_NE(reply.body.find("window.__mdWelcomeTabsEnabled=false;"), std::string::npos);
    EXPECT_NE(reply.body.find("window.__mdWelcomeDialog=true;(function(){var t='\\u003c/script>';"),
              std::string::npos);
    // The style carries the page's utility classes and both theme blocks of the main stylesheet, and
    // makes the page fill its frame.
    const std::size_t style = reply.body.find("<style>");
    // find() gives the largest size when there is no style element, so this fails for a missing
    // one as well as for one after the head.
    EXPECT_LT(style, reply.body.find("</head>"));
    const std::string_view head = std::string_view(reply.body).substr(style, reply.body.find("</head>") - style);
    for (std::string_view part : {".hidden{display:none!important}", "/* @md-vars-begin */", "[data-theme=\"dark\"]",
                                  "body > div.h-screen {", "border-radius: 10px;", "background: transparent;"}) {
      EXPECT_NE(head.find(part), std::string_view::npos) << part;
    }
  }
}

// The dialog's own style sheet, script and association actions come from the main server too.
TEST_F(ShellRoutes, TheWelcomeDialogsAssetsAndActionsAreServed) {
  for (const auto& [target, asset] :
       {std::pair{"/app.css", "welcome/app.css"}, std::pair{"/welcome.js", "welcome/welcome.js"}}) {
    HttpReply reply = server.send({.target = target});
    EXPECT_EQ(reply.status, 200u) << target;
    // The fallback text makes an asset that was not embedded fail the comparison instead of
    // matching an empty reply.
    EXPECT_EQ(reply.body, find_embedded_asset(asset).value_or("missing")) << target;
  }
  // The action is sent with credentials, so the failure comes from its unknown name, which the
  // error must repeat.
  HttpReply action = server.send(server.authorised("POST", "/_welcome/action?action=frobnicate"));
  const auto answer = nlohmann::json::parse(action.body);
  EXPECT_EQ(answer["ok"], false);
  EXPECT_NE(answer["error"].get<std::string>().find("frobnicate"), std::string::npos) << action.body;
}

TEST_F(ShellRoutes, IconsAreServedAsFilesThatNeverRun) {
  HttpReply logo = server.send({.target = "/_static/logo.png"});
  EXPECT_EQ(logo.status, 200u);
  EXPECT_EQ(logo.header("content-type"), "image/png");
  EXPECT_TRUE(logo.body.starts_with("\x89PNG"));

  const auto builtin_icon = std::string(*find_embedded_asset("assets/app.ico"));
  // The rows run in order and nothing deletes the icon file: no file at first, then an empty one,
  // then one with content. The first two give the built-in icon, so an empty file counts as none.
  const struct {
    std::optional<std::string> custom;
    std::string type;
    std::string body;
  } cases[] = {
      {std::nullopt, "image/x-icon", builtin_icon},
      {"", "image/x-icon", builtin_icon},
      {"\x89PNG custom", "image/png", "\x89PNG custom"},
  };
  for (const auto& c : cases) {
    if (c.custom) write_file(custom_icon_png_path(), *c.custom);
    for (const char* target : {"/_app_icon", "/favicon.ico"}) {
      HttpReply icon = server.send({.target = target});
      EXPECT_EQ(icon.header("content-type"), c.type) << target;
      EXPECT_EQ(icon.body, c.body) << target;
      EXPECT_EQ(icon.header("cache-control"), "no-store") << target;
    }
  }
  // By now /_app_icon serves the custom file. The sandbox policy keeps scripts from running if the
  // reply is opened as a page, and nosniff holds the browser to the stated type.
  for (const HttpReply& reply : {logo, server.send({.target = "/_app_icon"})}) {
    EXPECT_EQ(reply.header("content-security-policy"), "sandbox");
    EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
  }
}

// Public scripts: no token needed, revalidated on every load.
TEST_F(ShellRoutes, OnDemandScriptsAreTheEmbeddedTexts) {
  // The expected bodies come from the functions that build the scripts, so the rows check which
  // script each path gives, not what the script says.
  const struct {
    const char* target;
    std::string body;
  } cases[] = {
      {"/_editjs/edit.js", edit_js_bundle()},
      {"/_editjs/settings.js", settings_js_bundle()},
      {"/_editjs/highlight.js", std::string(page_script(PageScript::highlight_loader))},
      {"/_editjs/mindmap.js", std::string(page_script(PageScript::mindmap))},
      {"/_editjs/mermaid.js", std::string(page_script(PageScript::mermaid_loader))},
      {"/_editjs/katex.js", std::string(page_script(PageScript::katex_loader))},
      {"/_editorjs/cm6.js", std::string(find_embedded_asset("editor/cm6.min.js").value_or("missing"))},
  };
  for (const auto& c : cases) {
    HttpReply reply = server.send({.target = c.target});
    EXPECT_EQ(reply.status, 200u) << c.target;
    EXPECT_EQ(reply.header("content-type"), "application/javascript; charset=utf-8");
    EXPECT_EQ(reply.header("cache-control"), "public, max-age=0");
    EXPECT_EQ(reply.body, c.body) << c.target;
  }
  // The editor library is built from its packages into one script that sets one global.
  EXPECT_NE(find_embedded_asset("editor/cm6.min.js").value_or("").find("window.__cm6="), std::string_view::npos);
}

TEST(ComparisonWindow, DiffContentAnswersEverySideInJson) {
  testing::TempDir dir;
  const auto left = dir.path() / "left.md";
  // These four bytes are two Chinese characters in GB18030 and are not valid UTF-8, so the route
  // has to detect the encoding. The reply below holds the same characters as six bytes of UTF-8.
  write_file(left, "\xc4\xe3\xba\xc3 gb18030");
  // Declared before the server, which uses it, so that it is destroyed later.
  Runtime runtime(1, 1);
  // The right side names a file that is never created. Port 0 lets the system choose a free port,
  // which port() then reports to the lambda below.
  auto server = HttpServer::start(
      runtime, ServerSetup{build_diff_router({left, dir.path() / "gone.md"}, runtime), "dtoken", nullptr}, 0);
  ASSERT_TRUE(server.has_value());
  const auto get = [&](std::string target) {
    testing::HttpRequest request;
    request.target = std::move(target);
    request.header("x-quelto-token", "dtoken");
    return testing::http_send((*server)->port(), request);
  };
  EXPECT_EQ(get("/_diff/content?side=left").body, "{\"ok\":true,\"text\":\"\xe4\xbd\xa0\xe5\xa5\xbd gb18030\"}");
  // An unknown side and a missing one get the same answer, and the status stays 200: the page has
  // to look at ok.
  for (const char* target : {"/_diff/content?side=middle", "/_diff/content"}) {
    HttpReply reply = get(target);
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, R"({"ok":false,"error":"side"})") << target;
  }
  const auto gone = nlohmann::json::parse(get("/_diff/content?side=right").body);
  EXPECT_EQ(gone["ok"], false);
  // The wording for an unreadable file is left open; it must just not be empty.
  EXPECT_FALSE(gone["error"].get<std::string>().empty());
}

}  // namespace
}  // namespace quelto
