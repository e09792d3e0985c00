/*
 * Requests an extension's own files under /_ext/ and checks their content types, the refusals and
 * the wrapping of an entry script. The fixture lays out an extension "t" on disk and get() fetches
 * from it with an authorised request. The wrapper and the content type table are also called
 * directly, for inputs that are simpler to give without a server.
 */
#include "server/ext/ext_file_route.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/paths.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

class ExtFileRoute : public ::testing::Test {
 protected:
  // main.js ends in a line comment with no line feed, for the wrapping test. link.txt lies within
  // the extension's folder but leads to a file outside it, so looking at the requested path alone
  // would not be enough to refuse it.
  ExtFileRoute() {
    write_file(dir / "plugin.json", R"({"id":"t"})");
    write_file(dir / "main.js", "quelto.toast('hi') // no line end");
    write_file(dir / "ICON.SVG", "<svg/>");
    write_file(dir / "sub" / "a.css", "a{}");
    write_file(folders.local() / "secret.txt", "secret");
    fs::create_symlink(folders.local() / "secret.txt", dir / "link.txt");
  }
  testing::HttpReply get(const std::string& target) { return server.send(server.authorised("GET", target)); }

  testing::TempUserFolders folders;
  testing::TestServer server{1};
  const fs::path dir = plugins_dir() / "t";
};

TEST_F(ExtFileRoute, ServesTheExtensionsFilesByType) {
  const auto script = get("/_ext/t/main.js");
  EXPECT_EQ(script.status, 200u);
  EXPECT_EQ(script.header("content-type"), "application/javascript; charset=utf-8");
  EXPECT_EQ(script.header("cache-control"), "no-cache");
  EXPECT_EQ(script.body, "quelto.toast('hi') // no line end");
  // The extension is compared without regard to case.
  EXPECT_EQ(get("/_ext/t/ICON.SVG").header("content-type"), "image/svg+xml");
  EXPECT_EQ(get("/_ext/t/sub/a.css").header("content-type"), "text/css; charset=utf-8");
  EXPECT_EQ(get("/_ext/t/plugin.json").header("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(get("/_ext/t//main.js").status, 200u) << "leading separators are dropped";
}

TEST_F(ExtFileRoute, RefusesEverythingOutsideTheFolderAlike) {
  // An unknown extension and an id with a dot share one answer, and a missing file, a link leading
  // out and a folder share another, so the reply does not reveal which it was.
  const struct {
    const char* target;
    const char* body;
  } cases[] = {
      {"/_ext/none/main.js", "ext not found"},   {"/_ext/a.b/main.js", "ext not found"},
      {"/_ext/t/missing.js", "not found"},       {"/_ext/t/link.txt", "not found"},
      {"/_ext/t/sub", "not found"},
  };
  for (const auto& c : cases) {
    const auto reply = get(c.target);
    EXPECT_EQ(reply.status, 404u) << c.target;
    EXPECT_EQ(reply.body, c.body) << c.target;
  }
  // Dot segments, encoded or not, never reach the route.
  for (const char* target : {"/_ext/t/%2E%2E/t/main.js", "/_ext/t/sub%2F..%2F..%2Fplugin.json"}) {
    // Status 400, unlike the 404 above: the encoded dots and slashes are refused as a bad request
    // and not looked up.
    EXPECT_EQ(get(target).status, 400u) << target;
  }
}

TEST_F(ExtFileRoute, WrapsAnEntryIntoTheLoadersCall) {
  const auto reply = get("/_ext/t/main.js?run=1");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("content-type"), "application/javascript; charset=utf-8");
  // The line feed before "});" is essential. Without it the script's closing comment would swallow
  // the end of the call.
  EXPECT_EQ(reply.body,
            "window.__mdExtRun('t',function(quelto){'use strict';\n"
            "quelto.toast('hi') // no line end\n"
            "});\n//# sourceURL=/_ext/t/main.js\n");
  // The space in "a b.js" is what drops the sourceURL line; the script itself is still wrapped.
  EXPECT_EQ(wrapped_ext_script("t", "\xEF\xBB\xBFx", "/_ext/t/a b.js"), "window.__mdExtRun('t',function(quelto){'use strict';\nx\n});\n")
      << "the byte order mark goes; a name that could break the comment is left out";
}

TEST(ExtFileTypes, ByExtensionInLowerCase) {
  // Names without an extension fall back to application/octet-stream, and so does ".js", where the
  // leading dot begins the name and not an extension.
  const struct {
    const char* name;
    const char* type;
  } cases[] = {
      {"a.JS", "application/javascript; charset=utf-8"}, {"a.jpeg", "image/jpeg"}, {"a.JPG", "image/jpeg"},
      {"a.md", "text/plain; charset=utf-8"}, {"a.woff2", "font/woff2"}, {"a.html", "text/html; charset=utf-8"},
      {"a.png", "image/png"}, {"a.bin", "application/octet-stream"}, {"Makefile", "application/octet-stream"},
      {".js", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(ext_file_content_type(c.name), c.type) << c.name;
}

}  // namespace
}  // namespace quelto
