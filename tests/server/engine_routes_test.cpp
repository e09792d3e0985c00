// The engine routes against loopback mirrors serving the engines' real npm
// files, laid out as the public mirrors lay them out, and mirrors that fail on
// purpose.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "config/config_file.h"
#include "config/paths.h"
#include "engines/engine_catalogue.h"
#include "engines/engine_rewrites.h"
#include "runtime/runtime.h"
#include "server/welcome/welcome_router.h"
#include "support/scoped_env.h"
#include "support/scripted_server.h"
#include "support/stand_in_server.h"
#include "support/test_server.h"
#include "support/wait_until.h"

namespace quelto {
namespace {

using testing::http_response;
using testing::HttpReply;
using testing::StandInServer;
using testing::write_file;
using Answers = std::map<std::string, std::string>;

// Reads from ui/node_modules, so the packages have to be installed there. Real files are needed
// because a download is stored only if its content passes the engine's check.
std::string package_file(const std::string& path) {
  return testing::read_file(QUELTO_FIXTURES_DIR "/../../ui/node_modules/" + path);
}

// A complete answer with status 200. The body may still be the wrong content, which is how the
// tests build an error page that looks like a success.
std::string ok(const std::string& body) { return http_response(200, "application/javascript", body); }
// A head that promises more than the body brings before the connection closes.
std::string cut(const std::string& body) {
  // A body of 300 bytes is announced as 300 and sent as 100, so the client notices the loss while
  // reading.
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
         body.substr(0, body.size() / 3);
}
// Here the closing connection is the sole sign of the end. A shortened body therefore looks
// complete to HTTP, and nothing but the content check can tell.
std::string without_length(const std::string& body) { return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body; }

// A test passes the files of each mirror to mirrors(), posts to a download route and then looks at
// four things: the reply, progress(), the files in the cache folders, and how often a mirror was
// asked for a path.
class EngineRoutes : public ::testing::Test {
 protected:
  // Starts the mirrors and points the settings at them; a mirror without
  // answers answers 404.
  void mirrors(Answers a, Answers b, Answers c, Answers site) {
    mirror_a = std::make_unique<StandInServer>(std::move(a));
    mirror_b = std::make_unique<StandInServer>(std::move(b));
    mirror_c = std::make_unique<StandInServer>(std::move(c));
    maker = std::make_unique<StandInServer>(std::move(site));
    // The server is already running at this point, so the tests depend on the addresses being read
    // when a download starts and not once at start-up.
    env.set("QUELTO_MIRROR_A_URL", mirror_a->url(""));
    env.set("QUELTO_MIRROR_B_URL", mirror_b->url(""));
    env.set("QUELTO_MIRROR_C_URL", mirror_c->url(""));
    env.set("QUELTO_SITE_URL", maker->url(""));
  }

  HttpReply get(const std::string& target) const { return server.send(server.authorised("GET", target)); }
  HttpReply post(const std::string& target, std::string body = "") const {
    auto request = server.authorised("POST", target);
    request.body = std::move(body);
    request.header("content-type", "application/json");
    return server.send(request);
  }
  nlohmann::json progress(const std::string& id) const {
    // An engine missing from the reply gives a null value here, which equals no phase, so a wait
    // on it goes on until its time limit.
    return nlohmann::json::parse(get("/_engines/progress").body)["engines"][id];
  }

  // The temporary user folders come before the server so that its cache and settings paths lie
  // inside them, and they outlive it because members are destroyed in reverse order.
  testing::TempUserFolders folders;
  testing::ScopedEnv env;
  testing::TestServer server{1};
  std::unique_ptr<StandInServer> mirror_a, mirror_b, mirror_c, maker;
};

// The mirrors lay out the same release differently: A by npm package and version, C by library
// name and version without a dist folder. The site keeps the file directly under /static.
const std::string kMermaidA = "/npm/mermaid@11.12.0/dist/mermaid.min.js";
const std::string kMermaidC = "/ajax/libs/mermaid/11.12.0/mermaid.min.js";

// Mermaid is asked of A, then C, then the site. A has no answer and gives a 404, C breaks off
// after a third, and the site's copy is complete.
TEST_F(EngineRoutes, MermaidFallsFromA404AndACutBodyToTheSiteCopy) {
  const std::string bundle = package_file("mermaid/dist/mermaid.min.js");
  mirrors({}, {}, {{kMermaidC, cut(bundle)}}, {{"/static/mermaid.min.js", ok(bundle)}});
  EXPECT_EQ(get("/_mermaid/status").body, R"({"cached":false,"dismissed":false})");
  EXPECT_EQ(get("/_static/mermaid.min.js").body, "mermaid not cached");

  HttpReply reply = post("/_mermaid/download");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.body, R"({"ok":true,"size":)" + std::to_string(bundle.size()) + "}");
  // One request each: a mirror that failed is not tried a second time before the next one is
  // asked.
  EXPECT_EQ(mirror_a->requests(kMermaidA), 1);
  EXPECT_EQ(mirror_c->requests(kMermaidC), 1);
  EXPECT_EQ(testing::read_file(mermaid_path()), bundle);
  // Both byte counts equal the size of the file, so what arrived from the cut answer of C is not
  // added to the total.
  EXPECT_EQ(
      progress("mermaid"),
      nlohmann::json::parse(R"({"error":"","file":"mermaid.min.js","file_count":1,"file_index":1,"phase":"done",)"
                            R"("received":)" +
                            std::to_string(bundle.size()) + R"(,"total":)" + std::to_string(bundle.size()) + "}"));
  EXPECT_EQ(get("/_mermaid/status").body, R"({"cached":true,"dismissed":false})");
  HttpReply file = get("/_static/mermaid.min.js");
  EXPECT_EQ(file.header("content-type"), "application/javascript; charset=utf-8");
  EXPECT_EQ(file.header("cache-control"), "no-cache");
  EXPECT_EQ(file.body.size(), bundle.size());
}

// Three kinds of failure in one download: A sends HTML with status 200, C an empty body, and the
// site a body cut short. The error lists them in the order asked, each with its address and
// reason.
TEST_F(EngineRoutes, AllMirrorsFailingNamesEveryMirrorAndCachesNothing) {
  const std::string bundle = package_file("mermaid/dist/mermaid.min.js");
  mirrors({{kMermaidA, ok("<html>rate limited</html>")}}, {}, {{kMermaidC, http_response(200, "text/plain", "", "")}},
          {{"/static/mermaid.min.js", cut(bundle)}});
  write_file(config_file_path(), R"({"ui":{"engine_prompt_dismissed":["mermaid"]}})");
  HttpReply reply = post("/_mermaid/download");
  EXPECT_EQ(reply.status, 502u);
  const std::string message = nlohmann::json::parse(reply.body)["error"];
  const std::string expected_start = "下载失败: " + mirror_a->url(kMermaidA) + ": 内容校验失败（非完整引擎文件）；" +
                                     mirror_c->url(kMermaidC) + ": 响应为空；" + maker->url("/static/mermaid.min.js") +
                                     ": 读取响应失败: ";
  // Compares the beginning only, because the reason for the cut body goes on with the text of the
  // read error.
  EXPECT_EQ(message.substr(0, expected_start.size()), expected_start) << message;
  EXPECT_EQ(progress("mermaid")["phase"], "error");
  EXPECT_EQ(progress("mermaid")["error"], message);
  // Nothing that could count as cached, not even a temporary file.
  EXPECT_FALSE(std::filesystem::exists(mermaid_path()));
  // The folder may not exist at all when nothing was stored, and iterating over a missing folder
  // would throw.
  if (std::filesystem::exists(local_data_dir())) {
    for (const auto& entry : std::filesystem::directory_iterator(local_data_dir()))
      EXPECT_EQ(entry.path().filename().string().find("mermaid"), std::string::npos) << entry.path();
  }
  // A failed download leaves the dismissal in place; the highlight test below shows that a
  // successful one removes it.
  EXPECT_EQ(get("/_mermaid/status").body, R"({"cached":false,"dismissed":true})");
}

TEST_F(EngineRoutes, BodiesAboveTheCapAreRefusedFromTheirDeclaredLength) {
  // Two bytes follow a declared length of 1,000,000,000. Had the body been read first, the reason
  // would be a read failure, so the message about the size shows that the head was enough.
  mirrors({{kMermaidA,
            "HTTP/1.1 200 OK\r\nContent-Length: "
            "1000000000\r\nConnection: close\r\n\r\nxx"}},
          {}, {}, {});
  HttpReply reply = post("/_mermaid/download");
  EXPECT_EQ(reply.status, 502u);
  EXPECT_NE(reply.body.find("响应过大"), std::string::npos) << reply.body;
  // A refused size counts as a failure of that mirror alone: the places after it are still asked,
  // down to the site with its 404.
  EXPECT_NE(reply.body.find(maker->url("/static/mermaid.min.js") + ": HTTP 404 Not Found"), std::string::npos);
}

TEST_F(EngineRoutes, HighlightSkipsWhatIsCachedAndFetchesTheRest) {
  const std::string tree = "/gh/highlightjs/cdn-release@11.9.0/build";
  const std::string script = package_file("@highlightjs/cdn-assets/highlight.min.js");
  // The script comes from A and the dark style from C, so every file looks for its own mirror. The
  // light style is on no mirror and has to be taken from the cache.
  mirrors({{tree + "/highlight.min.js", without_length(script)}}, {},
          {{"/ajax/libs/highlight.js/11.9.0/styles/github-dark.min.css",
            ok(package_file("@highlightjs/cdn-assets/styles/github-dark.min.css"))}},
          {});
  write_file(highlight_dir() / "github.min.css", "kept");
  write_file(config_file_path(), R"({"ui":{"engine_prompt_dismissed":["highlight","katex"]}})");
  EXPECT_EQ(post("/_highlight/download").body, R"({"ok":true})");
  EXPECT_EQ(mirror_a->requests(tree + "/styles/github.min.css"), 0);
  EXPECT_EQ(testing::read_file(highlight_dir() / "highlight.min.js"), script);
  EXPECT_EQ(testing::read_file(highlight_dir() / "github.min.css"), "kept");
  EXPECT_EQ(progress("highlight")["phase"], "done");
  // The light style was skipped but still counts as one of the three files.
  EXPECT_EQ(progress("highlight")["file_index"], 3);
  // Downloading an engine takes its own id off the dismissed list and leaves the others.
  EXPECT_EQ(load_config().ui.engine_prompt_dismissed, std::vector<std::string>{"katex"});
  // The public names differ from the stored ones: highlight-dark.min.css is the cached
  // github-dark.min.css, and highlight.min.css is github.min.css, recognised by its content
  // "kept".
  EXPECT_EQ(get("/_static/highlight-dark.min.css").header("content-type"), "text/css; charset=utf-8");
  EXPECT_EQ(get("/_static/highlight.min.css").body, "kept");
}

TEST_F(EngineRoutes, MarkmapStopsAtTheFirstFileNoMirrorHasAndServesOnlyItsNames) {
  // With just d3 available, the download gets past its first file and fails at markmap-view. What
  // was fetched before the failure stays in the cache and is served.
  mirrors({{"/npm/d3@7.9.0/dist/d3.min.js", ok(package_file("d3/dist/d3.min.js"))}}, {}, {}, {});
  HttpReply reply = post("/_markmap/download");
  EXPECT_EQ(reply.status, 502u);
  const std::string message = nlohmann::json::parse(reply.body)["error"];
  EXPECT_TRUE(message.starts_with(
      "下载 markmap-view.min.js 失败: " + mirror_a->url("/npm/markmap-view@0.18.12/dist/browser/index.js") +
      ": HTTP 404 Not Found；"))
      << message;
  EXPECT_EQ(progress("markmap")["error"], message);
  EXPECT_TRUE(std::filesystem::exists(markmap_dir() / "d3.min.js"));
  EXPECT_EQ(get("/_static/markmap/d3.min.js").status, 200u);
  // The file is there on disk, so the 404 below comes from its name not being on the list.
  write_file(markmap_dir() / "index.js", "not served");
  for (const char* name :
       {"/_static/markmap/index.js", "/_static/visimer/x.js"}) {
    HttpReply refused = get(name);
    EXPECT_EQ(refused.status, 404u) << name;
    EXPECT_EQ(refused.body, "not found") << name;
  }
  // A listed name that is not cached yet gets a different text from an unlisted one, which is "not
  // found".
  EXPECT_EQ(get("/_static/markmap/markmap-lib.min.js").body, "markmap not cached");
}

// The dom.js from B imports the core in single quotes and fails the check for that import. The
// download ends with this error although the site has a double-quoted copy.
TEST_F(EngineRoutes, VisimerPointsItsDomModuleAtTheLocalCore) {
  const std::string core = "export const core = 1;";
  mirrors({},
          {{"/@visimer/core@1.1.2/dist/index.js", ok(core)},
           {"/@visimer/dom@1.1.2/dist/index.js", ok("import{core}from '@visimer/core';")}},
          {}, {{"/static/visimer/dom.js", ok("import{core}from \"@visimer/core\";")}});
  HttpReply refused = post("/_visimer/download");
  EXPECT_EQ(refused.status, 502u);
  EXPECT_EQ(nlohmann::json::parse(refused.body)["error"], "dom.js 内容校验失败：未找到 @visimer/core 裸导入");
  EXPECT_EQ(testing::read_file(visimer_engines_dir() / "core.js"), core);
  // One file of the engine, core.js, is in place, but the engine counts as cached only when it is
  // complete.
  EXPECT_EQ(get("/_visimer/status").body, R"({"cached":false,"dismissed":false})");
}

// The reply arrives once the script and the style are stored, while the fonts are still being
// fetched, so anything about fonts has to wait for the phase "done".
TEST_F(EngineRoutes, KatexFetchesItsFontsAfterTheReplyAndAMissingFontKeepsItUncached) {
  Answers c;
  const std::string base = "/ajax/libs/KaTeX/0.16.9";
  c[base + "/katex.min.js"] = ok(package_file("katex/dist/katex.min.js"));
  c[base + "/katex.min.css"] = ok(package_file("katex/dist/katex.min.css"));
  for (std::string_view font : kKatexFonts) {
    // Leaving out a single font shows that the others are stored all the same and that the engine
    // still does not count as cached.
    if (font == "KaTeX_Size4-Regular.woff2") continue;  // on neither mirror
    c[base + "/fonts/" + std::string(font)] = ok(package_file("katex/dist/fonts/" + std::string(font)));
  }
  mirrors({}, {}, std::move(c), {});
  EXPECT_EQ(get("/_static/katex/fonts/KaTeX_Main-Regular.woff2").body, "font not found");
  EXPECT_EQ(post("/_katex/download").body, R"({"ok":true})");
  ASSERT_TRUE(testing::wait_until([&] { return progress("katex")["phase"] == "done"; }));
  // The index reaches the last file and the phase is "done" despite the missing font, so "done"
  // means that every file was tried, not that every one was stored.
  EXPECT_EQ(progress("katex")["file_index"], 22);
  EXPECT_EQ(get("/_katex/status").body, R"({"cached":false,"dismissed":false})");

  HttpReply font = get("/_static/katex/fonts/KaTeX_Main-Regular.woff2");
  EXPECT_EQ(font.status, 200u);
  EXPECT_EQ(font.header("content-type"), "font/woff2");
  // 31536000 seconds are 365 days. The scripts, in contrast, are sent with "no-cache".
  EXPECT_EQ(font.header("cache-control"), "public, max-age=31536000");
  EXPECT_EQ(get("/_static/katex/fonts/KaTeX_Size4-Regular.woff2").body, "font not found");
  for (const char* target : {"/_static/katex/fonts/a.js", "/_static/katex/fonts/..%2Fkatex.min.js",
                             "/_static/katex/fonts/..%5Ckatex.min.css", "/_static/markmap/..%2Fmermaid.min.js"}) {
    // The framework refuses a segment that decodes to a path before the handler runs; the handler
    // refuses every other name that is not a font.
    HttpReply refused = get(target);
    // Either status will do, since it depends on which of the two layers refuses the name. The
    // check after it makes sure that the script's content does not leak out through a font path.
    EXPECT_TRUE(refused.status == 404 || refused.status == 400) << target;
    EXPECT_NE(refused.body, testing::read_file(katex_dir() / "katex.min.js")) << target;
  }
  const std::string css = get("/_static/katex.min.css").body;
  EXPECT_NE(css.find("url(/_static/katex/fonts/KaTeX_Main-Regular.woff2) "
                     "format(\"woff2\")}"),
            std::string::npos);
  // No relative font address may remain, because fonts are served under /_static/katex/fonts/. The
  // .woff alternatives are gone as well; the font list used here names .woff2 files.
  EXPECT_EQ(css.find("url(fonts/"), std::string::npos);
  EXPECT_EQ(css.find(".woff)"), std::string::npos);

  // The next download fetches only the font still missing.
  mirror_a = std::make_unique<StandInServer>(Answers{{"/npm/katex@0.16.9/dist/fonts/KaTeX_Size4-Regular.woff2",
                                                      ok(package_file("katex/dist/fonts/KaTeX_Size4-Regular.woff2"))}});
  env.set("QUELTO_MIRROR_A_URL", mirror_a->url(""));
  EXPECT_EQ(post("/_katex/download").body, R"({"ok":true})");
  // Waits for the status and not for the phase, which may still read "done" from the first
  // download.
  ASSERT_TRUE(
      testing::wait_until([&] { return get("/_katex/status").body == R"({"cached":true,"dismissed":false})"; }));
  // Still the one request of the first download: the script was not fetched again.
  EXPECT_EQ(mirror_c->requests(base + "/katex.min.js"), 1);
}

// The 87-byte page a mirror answered with status 200 in place of every file it was asked for.
const std::string kErrorPage =
    "<!DOCTYPE html><html><head><title>Error</title></head><body>Rate limited</body></html>\n";
const std::string kHighlightOnC = "/ajax/libs/highlight.js/11.9.0";
const std::string kKatexOnC = "/ajax/libs/KaTeX/0.16.9";
const std::string kKatexOnA = "/npm/katex@0.16.9/dist";
// The first name is that of the file in the cache and on the site, the second its path in the
// package and on the mirrors, where the styles have a folder of their own.
const std::pair<std::string, std::string> kHighlightFiles[] = {
    {"highlight.min.js", "highlight.min.js"},
    {"github.min.css", "styles/github.min.css"},
    {"github-dark.min.css", "styles/github-dark.min.css"}};

// Every highlight and KaTeX file on a mirror: the error page, or the real file. The site keeps the
// highlight files side by side.
void serve_highlight(Answers& answers, const std::string& base, bool real) {
  for (const auto& [name, path] : kHighlightFiles) {
    // For example, "styles/github.min.css" under the base of C becomes "github.min.css" under
    // /static.
    const std::string served = base == "/static" ? name : path;
    answers[base + "/" + served] = ok(real ? package_file("@highlightjs/cdn-assets/" + path) : kErrorPage);
  }
}
void serve_katex(Answers& answers, const std::string& base, bool real) {
  for (std::string_view name : kKatexCoreFiles)
    answers[base + "/" + std::string(name)] = ok(real ? package_file("katex/dist/" + std::string(name)) : kErrorPage);
  // Fonts lie in a "fonts" folder below the base on both A and C, so one rule covers the two
  // mirrors.
  for (std::string_view font : kKatexFonts)
    answers[base + "/fonts/" + std::string(font)] =
        ok(real ? package_file("katex/dist/fonts/" + std::string(font)) : kErrorPage);
}

void expect_real_engines_cached() {
  for (const auto& [name, path] : kHighlightFiles)
    EXPECT_EQ(testing::read_file(highlight_dir() / name), package_file("@highlightjs/cdn-assets/" + path)) << name;
  EXPECT_EQ(testing::read_file(katex_dir() / "katex.min.js"), package_file("katex/dist/katex.min.js"));
  // The style is stored with its font addresses rewritten, so the package's file has to go through
  // the same function before the two can be equal. The other files are stored byte for byte.
  EXPECT_EQ(testing::read_file(katex_dir() / "katex.min.css"), rewrite_katex_css(package_file("katex/dist/katex.min.css")));
  for (std::string_view font : kKatexFonts) {
    EXPECT_EQ(testing::read_file(katex_fonts_dir() / font), package_file("katex/dist/fonts/" + std::string(font)))
        << font;
  }
}

// The two engines start at different mirrors. Highlight gets a 404 from A, the error page from C
// and the real files from the site; KaTeX gets the error page from C first and the real files from
// A.
TEST_F(EngineRoutes, AnErrorPageAnsweredWith200FailsItsMirrorForEveryFileKind) {
  Answers a, c, site;
  serve_highlight(c, kHighlightOnC, false);
  serve_highlight(site, "/static", true);
  serve_katex(c, kKatexOnC, false);
  serve_katex(a, kKatexOnA, true);
  mirrors(std::move(a), {}, std::move(c), std::move(site));
  EXPECT_EQ(post("/_highlight/download").body, R"({"ok":true})");
  EXPECT_EQ(post("/_katex/download").body, R"({"ok":true})");
  ASSERT_TRUE(testing::wait_until([&] { return progress("katex")["phase"] == "done"; }));
  expect_real_engines_cached();
  // The font was asked of C once and then taken from A, so fonts go through the same content check
  // as scripts and styles.
  EXPECT_EQ(mirror_c->requests(kKatexOnC + "/fonts/KaTeX_Main-Regular.woff2"), 1);
  EXPECT_EQ(get("/_katex/status").body, R"({"cached":true,"dismissed":false})");
}

TEST_F(EngineRoutes, ARefreshReplacesADamagedCacheOnlyWithFilesThatPassTheirCheck) {
  // What an earlier version stored from a mirror's error page: it counts as cached.
  for (const auto& [name, path] : kHighlightFiles) write_file(highlight_dir() / name, kErrorPage);
  for (std::string_view name : kKatexCoreFiles) write_file(katex_dir() / name, kErrorPage);
  for (std::string_view font : kKatexFonts) write_file(katex_fonts_dir() / font, kErrorPage);
  Answers damaged_c;
  serve_highlight(damaged_c, kHighlightOnC, false);
  serve_katex(damaged_c, kKatexOnC, false);
  mirrors({}, {}, std::move(damaged_c), {});
  EXPECT_EQ(get("/_highlight/status").body, R"({"cached":true,"dismissed":false})");

  // A plain download skips what is there; a refresh whose mirrors all fail keeps it.
  EXPECT_EQ(post("/_highlight/download").body, R"({"ok":true})");
  // No request at all: being present is enough for a plain download, whatever the file contains.
  EXPECT_EQ(mirror_c->requests(kHighlightOnC + "/highlight.min.js"), 0);
  HttpReply refused = post("/_highlight/download?refresh=1");
  EXPECT_EQ(refused.status, 502u);
  EXPECT_NE(refused.body.find(std::string(mirror_c->url(kHighlightOnC + "/highlight.min.js")) +
                              ": 内容校验失败（非完整引擎文件）"),
            std::string::npos)
      << refused.body;
  // The old file stays until a new one has passed its check, so a failed refresh cannot leave the
  // engine without a file.
  EXPECT_EQ(testing::read_file(highlight_dir() / "highlight.min.js"), kErrorPage);

  Answers a, site;
  serve_highlight(site, "/static", true);
  serve_katex(a, kKatexOnA, true);
  // Fresh mirrors with real files, again in different places: highlight on the site, KaTeX on A.
  mirrors(std::move(a), {}, {}, std::move(site));
  EXPECT_EQ(post("/_highlight/download?refresh=1").body, R"({"ok":true})");
  EXPECT_EQ(post("/_katex/download?refresh=1").body, R"({"ok":true})");
  ASSERT_TRUE(testing::wait_until([&] { return progress("katex")["phase"] == "done"; }));
  expect_real_engines_cached();
}

// One engine file asked of a mirror pair (the first mirror of the file, then the next), each
// answering with a body of its row: only the pinned file is stored, from whichever mirror has it.
TEST_F(EngineRoutes, OnlyThePinnedFileIsStoredFromWhicheverMirrorOfThePairHasIt) {
  const std::string text_error = "Service temporarily unavailable, try again later.\n";
  const std::string script = package_file("@highlightjs/cdn-assets/highlight.min.js");
  const std::string katex = package_file("katex/dist/katex.min.js");
  const std::string d3 = package_file("d3/dist/d3.min.js");
  const std::string font = package_file("katex/dist/fonts/KaTeX_Main-Regular.woff2");
  const std::string other_font = package_file("katex/dist/fonts/KaTeX_Main-Bold.woff2");
  const auto half_without_length = [](const std::string& body) { return without_length(body.substr(0, body.size() / 2)); };
  // The engine files other than the one asked for are in the cache already.
  const auto cache_all_of_katex_but = [](std::string_view left_out) {
    const std::string dist = QUELTO_FIXTURES_DIR "/../../ui/node_modules/katex/dist/";
    if (left_out != "katex.min.js") write_file(katex_dir() / "katex.min.js", testing::read_file(dist + "katex.min.js"));
    // Written as a download would store it, with the font addresses rewritten already.
    write_file(katex_dir() / "katex.min.css", rewrite_katex_css(testing::read_file(dist + "katex.min.css")));
    for (std::string_view name : kKatexFonts)
      if (name != left_out) write_file(katex_fonts_dir() / name, testing::read_file(dist + "fonts/" + std::string(name)));
  };
  const auto cache_others = [&](std::string_view route, std::string_view left_out) {
    if (route == "/_highlight/download") {
      // The content does not matter here: a file that exists is skipped, so any text keeps the
      // download to the one file under test.
      for (const char* name : {"github.min.css", "github-dark.min.css"}) write_file(highlight_dir() / name, "kept");
    } else if (route == "/_markmap/download") {
      for (const char* name : {"markmap-view.min.js", "markmap-lib.min.js"}) write_file(markmap_dir() / name, "kept");
    } else {
      cache_all_of_katex_but(left_out);
    }
  };
  const std::string highlight_a = "/gh/highlightjs/cdn-release@11.9.0/build/highlight.min.js";
  const std::string highlight_c = "/ajax/libs/highlight.js/11.9.0/highlight.min.js";
  const std::string katex_c = "/ajax/libs/KaTeX/0.16.9/katex.min.js", katex_a = "/npm/katex@0.16.9/dist/katex.min.js";
  const std::string font_c = "/ajax/libs/KaTeX/0.16.9/fonts/KaTeX_Main-Regular.woff2";
  const std::string font_a = "/npm/katex@0.16.9/dist/fonts/KaTeX_Main-Regular.woff2";
  const std::string d3_path = "/npm/d3@7.9.0/dist/d3.min.js";
  // "first" and "next" are the whole HTTP answers of the two mirrors, and "real" is the bare file
  // that should end up in the cache.
  struct Row {
    const char* what;
    std::string route;
    std::filesystem::path stored;
    bool a_first;  // the file's first mirror is A (else C); the next is the other one
    std::string first_path, next_path, real, first, next;
    bool kept;  // the real file ends in the cache
  };
  // The paths for d3 are equal because both mirrors serve it under its npm path. In the other rows
  // they differ between A and C.
  const Row rows[] = {
      {"real file first", "/_highlight/download", highlight_dir() / "highlight.min.js", true, highlight_a, highlight_c,
       script, ok(script), ok(text_error), true},
      {"cut, with its length", "/_highlight/download", highlight_dir() / "highlight.min.js", true, highlight_a,
       highlight_c, script, cut(script), ok(script), true},
      {"cut, without a length", "/_highlight/download", highlight_dir() / "highlight.min.js", true, highlight_a,
       highlight_c, script, half_without_length(script), ok(script), true},
      {"a text error with 200", "/_highlight/download", highlight_dir() / "highlight.min.js", true, highlight_a,
       highlight_c, script, http_response(200, "text/plain", text_error), ok(script), true},
      {"an HTML page", "/_highlight/download", highlight_dir() / "highlight.min.js", true, highlight_a, highlight_c,
       script, http_response(200, "text/html", kErrorPage), ok(script), true},
      {"katex script cut, without a length", "/_katex/download", katex_dir() / "katex.min.js", false, katex_c, katex_a,
       katex, half_without_length(katex), ok(katex), true},
      {"d3 cut, without a length", "/_markmap/download", markmap_dir() / "d3.min.js", true, d3_path, d3_path, d3,
       half_without_length(d3), ok(d3), true},
      {"a wrong font", "/_katex/download", katex_fonts_dir() / "KaTeX_Main-Regular.woff2", false, font_c, font_a, font,
       ok(other_font), ok(font), true},
      {"a font cut, without a length", "/_katex/download", katex_fonts_dir() / "KaTeX_Main-Regular.woff2", false,
       font_c, font_a, font, half_without_length(font), ok(font), true},
      {"on neither mirror", "/_highlight/download", highlight_dir() / "highlight.min.js", true, highlight_a, highlight_c,
       script, half_without_length(script), http_response(200, "text/plain", text_error), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Without this, the file stored by the row before would be skipped and no mirror would be
    // asked.
    std::filesystem::remove_all(local_data_dir());
    cache_others(row.route, row.stored.filename().string());
    Answers first{{row.first_path, row.first}}, next{{row.next_path, row.next}};
    // B and the site get no answers, so a file can come from no place but the pair.
    if (row.a_first) mirrors(std::move(first), {}, std::move(next), {});
    else mirrors(std::move(next), {}, std::move(first), {});
    StandInServer& first_mirror = row.a_first ? *mirror_a : *mirror_c;
    StandInServer& next_mirror = row.a_first ? *mirror_c : *mirror_a;
    HttpReply reply = post(row.route);
    // Cuts the engine's id out of the route: in "/_highlight/download" the second slash is at
    // index 11, so 9 characters from index 2 give "highlight".
    const std::string id = row.route.substr(2, row.route.find('/', 2) - 2);
    // A KaTeX reply comes before its fonts are done, so the rows about fonts need this wait; a
    // failed download ends in "error" and must not be waited on until the time limit.
    ASSERT_TRUE(testing::wait_until([&] {
      const std::string phase = progress(id)["phase"];
      return phase == "done" || phase == "error";
    }));
    EXPECT_EQ(first_mirror.requests(row.first_path), 1);
    if (row.kept) {
      EXPECT_EQ(reply.body, R"({"ok":true})");
      ASSERT_TRUE(std::filesystem::exists(row.stored));
      // Compared with == so that a failure prints the file's size and not two whole scripts or
      // binary fonts.
      EXPECT_TRUE(testing::read_file(row.stored) == row.real) << std::filesystem::file_size(row.stored) << " bytes";
      // The next mirror is asked only when the first did not deliver the real file, which is so in
      // every kept row but the first.
      EXPECT_EQ(next_mirror.requests(row.next_path), row.first == ok(row.real) ? 0 : 1);
    } else {
      EXPECT_EQ(reply.status, 502u);
      // Both mirrors have to appear with the same reason: half a script and a text error with
      // status 200 are equally not the pinned file.
      EXPECT_NE(reply.body.find(first_mirror.url(row.first_path) + ": 内容校验失败（非完整引擎文件）"), std::string::npos)
          << reply.body;
      EXPECT_NE(reply.body.find(next_mirror.url(row.next_path) + ": 内容校验失败（非完整引擎文件）"), std::string::npos)
          << reply.body;
      EXPECT_FALSE(std::filesystem::exists(row.stored));
    }
  }
}

// Every mirror sends its head and then ten bytes a second: each counts as failed once it stayed
// below the speed floor for the slow window (here one second), and the download ends with the
// reason instead of waiting for ever.
TEST_F(EngineRoutes, AMirrorThatTricklesFailsWithinItsWindowAndTheNextIsAsked) {
  // 600 filler bytes at one every 100 ms last 60 seconds, far short of the declared length. Bytes
  // keep coming, so a time limit that merely waits for silence would not end this.
  testing::ScriptedServer trickle([](const testing::ScriptedRequest&) {
    return testing::ScriptedAnswer{.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 121727\r\nConnection: close\r\n\r\n",
                                   .filler_bytes = 600,
                                   .pace = std::chrono::milliseconds(100)};
  });
  for (const char* name : {"QUELTO_MIRROR_A_URL", "QUELTO_MIRROR_B_URL", "QUELTO_MIRROR_C_URL", "QUELTO_SITE_URL"})
    env.set(name, trickle.url());
  env.set("QUELTO_MIRROR_SLOW_SECONDS", "1");
  // Three mirrors of a second each: the reply comes well inside the test client's ten seconds, where
  // the trickle itself would last a minute a mirror.
  HttpReply reply = post("/_highlight/download");
  EXPECT_EQ(reply.status, 502u);
  const std::string message = nlohmann::json::parse(reply.body)["error"];
  EXPECT_TRUE(message.starts_with("下载 highlight.min.js 失败: ")) << message;
  std::size_t slow = 0;
  // Counts how often the reason occurs, going on one position after the last hit. Three hits mean
  // that every place asked failed for being slow and not for some other cause.
  for (std::size_t at = message.find(": 下载过慢: "); at != std::string::npos; at = message.find(": 下载过慢: ", at + 1)) ++slow;
  EXPECT_EQ(slow, 3u) << message;
  // All the addresses lead to one server, so the paths tell the mirrors apart: the first is the
  // layout of A, the other that of the site.
  EXPECT_EQ(trickle.count("/gh/highlightjs/cdn-release@11.9.0/build/highlight.min.js"), 1);
  EXPECT_EQ(trickle.count("/static/highlight.min.js"), 1);
  EXPECT_EQ(progress("highlight")["phase"], "error");
  EXPECT_FALSE(std::filesystem::exists(highlight_dir() / "highlight.min.js"));
}

// Goes from an untouched state through a series of dismissals to taking one back, with the stored
// settings as the final proof.
TEST_F(EngineRoutes, DismissalListAndEngineList) {
  nlohmann::json fresh = nlohmann::json::parse(get("/_engines").body)["engines"];
  ASSERT_EQ(fresh.size(), 6u);
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    // The list has the order of kEngineIds, so a change in that order shows up here.
    EXPECT_EQ(fresh[i], (nlohmann::json{{"cached", false}, {"dismissed", false}, {"id", kEngineIds[i]}}));
  }
  // Without "dismissed" the engine is dismissed, and so it is with a value that is no boolean,
  // such as "no" for diagram. Unknown engines and broken JSON are answered with status 200 too,
  // and "ok":false carries the failure.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"engine":"katex"})", R"({"ok":true})"},
      {R"({"engine":"katex","dismissed":true})", R"({"ok":true})"},
      {R"({"engine":"diagram","dismissed":"no"})", R"({"ok":true})"},
      {R"({"engine":"editor"})", R"({"error":"unknown engine","ok":false})"},
      {R"(["katex"])", R"({"error":"unknown engine","ok":false})"},
      {R"({"engine":)", R"({"error":"invalid json","ok":false})"},
  };
  for (const auto& [body, answer] : cases) {
    HttpReply reply = post("/_engine/dismiss", body);
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, answer) << body;
  }
  // Katex was sent twice and is listed once, and the refused bodies left nothing behind.
  EXPECT_EQ(load_config().ui.engine_prompt_dismissed, (std::vector<std::string>{"katex", "diagram"}));
  EXPECT_EQ(get("/_katex/status").body, R"({"cached":false,"dismissed":true})");
  // An explicit false takes the id off the list again and leaves diagram where it was.
  EXPECT_EQ(post("/_engine/dismiss", R"({"engine":"katex","dismissed":false})").body, R"({"ok":true})");
  EXPECT_EQ(load_config().ui.engine_prompt_dismissed, std::vector<std::string>{"diagram"});
}

// Looks the routes up in the table itself, without a server or a request, so it shows that they
// are bound and says nothing about their answers.
TEST(WelcomeEngineRoutes, TheWelcomeTableCarriesItsShareOfTheEngineRoutes) {
  Runtime runtime(1, 1);
  Router router = build_welcome_router({}, "token", runtime);
  const std::pair<std::string_view, std::string_view> bound[] = {
      {"GET", "/_static/mermaid.min.js"}, {"GET", "/_mermaid/status"},       {"POST", "/_mermaid/download"},
      {"GET", "/_static/pele.min.js"},    {"GET", "/_pele/status"},          {"POST", "/_pele/download"},
      {"GET", "/_static/katex.min.js"},   {"GET", "/_static/katex.min.css"}, {"GET", "/_static/katex/fonts/a.woff2"},
  };
  for (const auto& [method, path] : bound) {
    auto match = router.find(method, path);
    // Has to be an ASSERT: std::get on a match of another kind would throw and hide which path was
    // missing.
    ASSERT_TRUE(std::holds_alternative<Router::Found>(match)) << path;
    EXPECT_NE(std::get<Router::Found>(match).handler, nullptr) << path;
  }
}

}  // namespace
}  // namespace quelto
