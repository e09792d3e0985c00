// The split editor's script routes and the optional downloaded copy of its component, against a
// loopback stand-in of the maker's site.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/paths.h"
#include "embedded_assets.h"
#include "support/scoped_env.h"
#include "support/stand_in_server.h"
#include "support/test_server.h"

namespace quelto {
namespace {

using testing::http_response;
using testing::HttpReply;
using testing::StandInServer;

constexpr const char* kSitePath = "/static/quelto-editor.js";

class EditorBundleRoutes : public ::testing::Test {
 protected:
  void site(std::map<std::string, std::string> answers) {
    maker = std::make_unique<StandInServer>(std::move(answers));
    env.set("QUELTO_SITE_URL", maker->url(""));
  }
  HttpReply download() const { return server.send(server.authorised("POST", "/_editorjs/download")); }
  std::string status() const { return server.send(server.authorised("GET", "/_editorjs/status")).body; }

  testing::TempUserFolders folders;
  testing::ScopedEnv env;
  testing::TestServer server{1};
  std::unique_ptr<StandInServer> maker;
};

// A missing asset gives an empty string here, so comparisons with it could pass on two empty
// texts; the search for "window.QueltoEditor =" in the first test rules that out.
const std::string builtin_editor() { return std::string(find_embedded_asset("editor/editor.js").value_or("")); }

// Public scripts: no token, no tab, and the built-in copies whatever the cache holds.
TEST_F(EditorBundleRoutes, ScriptsAreTheBuiltInCopiesForAnyone) {
  // The cached script differs from the built-in one, so the bodies below show which of the two is
  // served.
  site({{kSitePath, http_response(200, "application/javascript", "window.other=1;")}});
  ASSERT_EQ(download().status, 200u);
  EXPECT_EQ(testing::read_file(editor_bundle_path()), "window.other=1;");
  for (const auto& [target, asset] : {std::pair{"/_editorjs/editor.js", "editor/editor.js"},
                                      std::pair{"/_editorjs/cm6.js", "editor/cm6.min.js"}}) {
    // Carries just the target, without the headers that authorised() adds.
    HttpReply reply = server.send({.target = target});
    EXPECT_EQ(reply.status, 200u) << target;
    EXPECT_EQ(reply.header("content-type"), "application/javascript; charset=utf-8");
    EXPECT_EQ(reply.header("cache-control"), "public, max-age=0");
    EXPECT_EQ(reply.body, find_embedded_asset(asset).value_or("missing")) << target;
  }
  EXPECT_NE(builtin_editor().find("window.QueltoEditor ="), std::string::npos);
}

TEST_F(EditorBundleRoutes, DownloadStoresTheSiteCopyOrFallsBackToTheBuiltInOne) {
  const struct {
    const char* name;
    bool site_up;
    std::string answer;
    std::string reply;
    std::string stored;
  } cases[] = {
      {"fetched", true, http_response(200, "application/javascript", "window.fetched=1;"), R"({"ok":true})",
       "window.fetched=1;"},
      {"site 404", true, "", R"({"fallback":true,"ok":true})", builtin_editor()},
      {"site 500", true, http_response(500, "text/plain", "down"), R"({"fallback":true,"ok":true})", builtin_editor()},
      {"no network", false, "", R"({"fallback":true,"ok":true})", builtin_editor()},
  };
  for (const auto& c : cases) {
    // Every row has to start uncached; otherwise the copy stored by the row before would make the
    // first status check fail.
    std::filesystem::remove(editor_bundle_path());
    if (c.site_up) {
      std::map<std::string, std::string> answers;
      if (!c.answer.empty()) answers[kSitePath] = c.answer;
      site(std::move(answers));
    } else {
      maker.reset();
      env.set("QUELTO_SITE_URL", "http://127.0.0.1:9");
    }
    EXPECT_EQ(status(), R"({"cached":false})") << c.name;
    HttpReply reply = download();
    EXPECT_EQ(reply.status, 200u) << c.name;
    EXPECT_EQ(reply.body, c.reply) << c.name;
    EXPECT_EQ(status(), R"({"cached":true})") << c.name;
    EXPECT_EQ(testing::read_file(editor_bundle_path()), c.stored) << c.name;
  }
}

// A body cut short after a 2xx head is a failed read: no fallback, nothing stored.
TEST_F(EditorBundleRoutes, CutBodyIsAReadFailureWithoutFallback) {
  // The head promises 1000 bytes and five arrive.
  site({{kSitePath, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\nshort"}});
  HttpReply reply = download();
  EXPECT_EQ(reply.status, 502u);
  EXPECT_NE(reply.body.find(R"("error":"读取响应失败: )"), std::string::npos) << reply.body;
  EXPECT_EQ(status(), R"({"cached":false})");
}

// Writing where a folder stands fails: the site's copy as a 500, the fallback as a 502.
TEST_F(EditorBundleRoutes, UnwritableCacheAnswersTheWriteErrors) {
  // A folder at the file's own path makes the write fail whatever the user's permissions are.
  std::filesystem::create_directories(editor_bundle_path());
  site({{kSitePath, http_response(200, "application/javascript", "window.fetched=1;")}});
  HttpReply fetched = download();
  EXPECT_EQ(fetched.status, 500u);
  EXPECT_NE(fetched.body.find(R"("error":"写入缓存失败: )"), std::string::npos) << fetched.body;
  // With no script on the site the built-in copy is tried, and it meets the same folder.
  site({});
  HttpReply fallback = download();
  EXPECT_EQ(fallback.status, 502u);
  EXPECT_NE(fallback.body.find(R"("error":"写入 fallback 失败: )"), std::string::npos) << fallback.body;
}

}  // namespace
}  // namespace quelto
