/*
 * Renders the two-file comparison page and checks it as text, then over HTTP. boot_object cuts the
 * JSON meant for the page script out of the HTML, so the rendering tests can compare parsed values
 * beside raw markup. The route test starts a server with the token "dtoken" and holds one page
 * reply against its own policy header, which must name the nonce and the script addresses the page
 * relies on.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "i18n/i18n.h"
#include "i18n/language.h"
#include "server/diffview/diff_page.h"
#include "server/diffview/diff_router.h"
#include "server/http_server.h"
#include "support/http_client.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

using testing::HttpReply;

// The page's boot object, as the page script reads it.
nlohmann::json boot_object(const std::string& page) {
  const std::string open = "window.__mdDiffBoot = ";
  const auto start = page.find(open);
  const auto end = page.find(";</script>", start);
  // A page without the marker or its end gives a JSON null, so the caller's comparison fails
  // instead of the parse throwing.
  if (start == std::string::npos || end == std::string::npos) return nullptr;
  return nlohmann::json::parse(page.substr(start + open.size(), end - start - open.size()));
}

TEST(DiffPage, NamesAreEscapedInTheTitleAndCannotEndTheBootScript) {
  // The expected title and i18n texts are English, so the language is set before rendering.
  set_language(Language::en);
  const ComparisonFiles files{.left = "/one/a&b<c>\"d\".md", .right = "/two/</script><b>x.md"};
  const std::string page = render_diff_page(files, "dark");
  // The right path holds "</script>"; its file name is what follows the last "/".
  const std::string title = "a&b<c>\"d\".md \u2194 script><b>x.md \u00b7 File Compare";
  EXPECT_NE(page.find("<title>a&amp;b&lt;c&gt;&quot;d&quot;.md \u2194 script&gt;&lt;b&gt;x.md \u00b7 File Compare</title>"),
            std::string::npos);
  const auto boot_start = page.find("window.__mdDiffBoot");
  // Both searches must land on the closing tag: a raw "<c>" ahead of it would stop the first one
  // earlier.
  EXPECT_EQ(page.find('<', boot_start), page.find("</script>", boot_start)) << "a name opened a tag in the script";
  const nlohmann::json expected{
      {"leftName", "a&b<c>\"d\".md"},
      {"rightName", "script><b>x.md"},
      {"leftPath", "/one/a&b<c>\"d\".md"},
      {"rightPath", "/two/</script><b>x.md"},
      {"title", title},
      {"theme", "dark"},
      {"i18n",
       {{"sideBySide", "Side by side"},
        {"inline", "Inline"},
        {"loading", "Loading\u2026"},
        {"readFailed", "Failed to read file: {msg}"}}}};
  // Comparing parsed values shows that the escaping decodes back to the exact names and paths,
  // with no key added or lost.
  EXPECT_EQ(boot_object(page), expected);
}

TEST(DiffPage, DisplayNamesAreFileNamesElseThePath) {
  EXPECT_EQ(display_name("/docs/same.md"), "same.md");
  // Nothing follows the last slash here, so the path itself is shown.
  EXPECT_EQ(display_name("/"), "/");
  // A name that spells a placeholder of the page stays a name.
  const std::string page = render_diff_page({.left = "/x/__MD_DIFF_BOOT_JSON__", .right = "/y/b.md"}, "");
  // Were inserted names searched for placeholders again, this one would be replaced by the JSON.
  EXPECT_EQ(boot_object(page)["leftName"], "__MD_DIFF_BOOT_JSON__");
  EXPECT_NE(page.find("<title>__MD_DIFF_BOOT_JSON__ \u2194"), std::string::npos);
}

TEST(DiffWindowRoutes, ThePageNeedsTheTokenItsScriptsDoNot) {
  // Locals are destroyed in reverse order: the server goes before the runtime it was started on,
  // and the folders last.
  testing::TempUserFolders folders;
  Runtime runtime(1, 1);
  auto server = HttpServer::start(
      runtime, ServerSetup{build_diff_router({.left = "/a.md", .right = "/b.md"}, runtime), "dtoken", nullptr}, 0);
  ASSERT_TRUE(server.has_value());
  const auto get = [&](std::string target, bool with_token) {
    testing::HttpRequest request;
    request.target = std::move(target);
    if (with_token) request.header("x-quelto-token", "dtoken");
    return testing::http_send((*server)->port(), request);
  };
  EXPECT_EQ(get("/", false).status, 403u);
  const HttpReply page = get("/", true);
  EXPECT_EQ(page.status, 200u);
  EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.header("cache-control"), "no-store");
  // A missing header becomes "", which fails the nonce assertion below.
  const std::string policy = page.header("content-security-policy").value_or("");
  const auto nonce_at = policy.find("'nonce-");
  ASSERT_NE(nonce_at, std::string::npos);
  // "'nonce-" is 7 characters long; the next 32 must be the whole nonce, since the script tag
  // check expects a closing quote right after them.
  const std::string nonce = policy.substr(nonce_at + 7, 32);
  EXPECT_NE(page.body.find("<script nonce=\"" + nonce + "\">window.__mdDiffBoot"), std::string::npos);
  // The port is known only once the server runs, so the origin is built from it.
  const std::string origin = "http://127.0.0.1:" + std::to_string((*server)->port());
  for (const char* script : {"/diff.js", "/_editorjs/cm6.js"}) {
    EXPECT_NE(policy.find(origin + script), std::string::npos) << policy;
    const HttpReply reply = get(script, false);
    EXPECT_EQ(reply.status, 200u) << script;
    EXPECT_EQ(reply.header("content-type"), "application/javascript; charset=utf-8") << script;
    EXPECT_FALSE(reply.body.empty()) << script;
  }
  EXPECT_EQ(get("/diff.js", false).header("cache-control"), "no-store");
}

}  // namespace
}  // namespace quelto
