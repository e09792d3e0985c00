#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <thread>

#include "config/paths.h"
#include "pages/page_scripts.h"
#include "pages/shared_assets.h"
#include "renderer/render_pipeline.h"
#include "platform/installer.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

using testing::HttpReply;
using testing::TempUserFolders;
using testing::write_file;
namespace fs = std::filesystem;

constexpr std::string_view kRendered =
    "<!DOCTYPE html>\n<html>\n<head>\n<title>doc</title>\n</head>\n<body>\n<p>x</p><img src=\"pics/a b.png\">\n"
    "</body>\n</html>\n";

class IndexPage : public ::testing::Test {
 protected:
  IndexPage() { fs::create_directories(folders.profile()); }

  std::shared_ptr<TabState> document_tab(const fs::path& file, bool rendered = true) {
    auto tab = testing::add_tab(server.state(), file.string());
    tab->html.set(std::string(kRendered));
    tab->rendered = rendered;
    return tab;
  }

  HttpReply get(const std::string& target) const { return server.send(server.authorised("GET", target)); }

  static std::string page_of(std::uint64_t tab) { return "/?tab=" + std::to_string(tab); }

  TempUserFolders folders;
  testing::TestServer server{1};  // tab 1: a placeholder
};

// Every script element of ours carries the nonce that the answer's policy names; beside the nonce,
// scripts may come from the program's own script routes only, never from the whole origin. The page
// holds the token and is never stored.
void expect_nonce_matches_policy(const HttpReply& reply) {
  const auto policy = reply.header("content-security-policy");
  ASSERT_TRUE(policy);
  std::smatch nonce;
  ASSERT_TRUE(std::regex_search(*policy, nonce, std::regex("'nonce-([0-9a-f]{32})'"))) << *policy;
  EXPECT_TRUE(policy->starts_with("script-src 'nonce-"));
  EXPECT_TRUE(std::regex_search(*policy, std::regex(" http://127\\.0\\.0\\.1:[0-9]+/_editjs/edit\\.js[ ;]")));
  EXPECT_TRUE(std::regex_search(*policy, std::regex(" http://127\\.0\\.0\\.1:[0-9]+/_static/markmap/[ ;]")));
  EXPECT_EQ(policy->find("'self' "), std::string::npos);
  EXPECT_EQ(policy->find("unsafe"), std::string::npos);
  EXPECT_TRUE(policy->ends_with("; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'self'"));
  EXPECT_EQ(reply.header("cache-control"), "no-store");
  EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
  EXPECT_TRUE(std::regex_search(*policy, std::regex(" http://127\\.0\\.0\\.1:[0-9]+/_page/[ ;]")));
  std::size_t scripts = 0;
  for (std::size_t at = reply.body.find("<script"); at != std::string::npos; at = reply.body.find("<script", at + 1)) {
    const std::string tag = "<script nonce=\"" + nonce[1].str() + "\"";
    EXPECT_EQ(reply.body.compare(at, tag.size(), tag), 0) << reply.body.substr(at, 60);
    EXPECT_TRUE(reply.body.compare(at + tag.size(), 1, ">") == 0 ||
                reply.body.compare(at + tag.size(), 13, " src=\"/_page/") == 0)
        << reply.body.substr(at, 80);
    ++scripts;
  }
  EXPECT_GT(scripts, 2u);
}

TEST_F(IndexPage, ProbeAnswersWhetherTheTabIsRendered) {
  auto ready = document_tab(folders.profile() / "a.md");
  auto busy = document_tab(folders.profile() / "b.md", false);
  for (const auto& [tab, answer] : {std::pair{ready, "1"}, std::pair{busy, "0"}}) {
    HttpReply reply = get(page_of(tab->id) + "&probe=1");
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, answer);
    EXPECT_EQ(reply.header("cache-control"), "no-store");
    EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
  }
}

TEST_F(IndexPage, ATabStillRenderingGetsTheLoadingPage) {
  write_file(config_file_path(), R"({"theme":"it's","ui":{"title_format":"filename"}})");
  auto tab = document_tab(folders.profile() / "<b>'s.md", false);
  HttpReply reply = get(page_of(tab->id));
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("content-type"), "text/html; charset=utf-8");
  const std::string& page = reply.body;
  EXPECT_NE(page.find("<title>&lt;b&gt;'s.md - quelto</title>"), std::string::npos);
  EXPECT_NE(page.find("var t='it\\'s';"), std::string::npos);
  EXPECT_NE(page.find("window.__mdTitle='\\u003cb>\\'s.md - quelto';"), std::string::npos);
  EXPECT_NE(page.find("window.__mdUiSettings={"), std::string::npos);
  EXPECT_NE(page.find("\"theme\":\"it's\""), std::string::npos);
  EXPECT_NE(page.find("<div id=\"__md_loading\">"), std::string::npos);
  EXPECT_NE(page.find(page_script(PageScript::loading)), std::string::npos);
  EXPECT_EQ(page.find("<p>x</p>"), std::string::npos);
  expect_nonce_matches_policy(reply);
}

TEST_F(IndexPage, ARenderFinishingWithinTheWaitGetsTheFullPage) {
  auto tab = document_tab(folders.profile() / "a.md", false);
  std::jthread render([tab] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tab->rendered = true;
  });
  HttpReply reply = get(page_of(tab->id));
  EXPECT_NE(reply.body.find("<p>x</p>"), std::string::npos);
  EXPECT_EQ(reply.body.find("<div id=\"__md_loading\">"), std::string::npos);
}

TEST_F(IndexPage, AStaleTabIsRenderedBeforeItsPageIsServed) {
  write_file(folders.profile() / "big.md", "# Saved since\n");
  auto tab = document_tab(folders.profile() / "big.md");
  tab->html_dirty = true;
  const std::string body = get(page_of(tab->id)).body;
  EXPECT_NE(body.find("Saved since</h1>"), std::string::npos) << body.substr(0, 3000);
  EXPECT_FALSE(tab->html_dirty);
}

// A page served after its tab missed a change is built from the changed text: shown, it must not
// refresh itself again. The loading page is no such page, nor the split editor's preview frame.
TEST_F(IndexPage, ServingTheDocumentPageClearsWhatItsTabMissed) {
  auto tab = document_tab(folders.profile() / "a.md", false);
  tab->sse_missed = true;
  tab->settings_missed = true;
  (void)get(page_of(tab->id));
  EXPECT_TRUE(tab->sse_missed && tab->settings_missed) << "the loading page";
  tab->rendered = true;
  (void)get(page_of(tab->id) + "&edit-preview=1");
  EXPECT_TRUE(tab->sse_missed && tab->settings_missed) << "the preview frame";
  (void)get(page_of(tab->id));
  EXPECT_FALSE(tab->sse_missed);
  EXPECT_FALSE(tab->settings_missed);
}

TEST_F(IndexPage, ReloadRendersTheTabOfTheHeader) {
  write_file(folders.profile() / "a.md", "# Edited on disk\n");
  auto tab = document_tab(folders.profile() / "a.md");
  testing::HttpRequest request = server.authorised("POST", "/_reload");
  std::ranges::replace(request.headers, std::pair<std::string, std::string>{"x-quelto-tab", "1"},
                       std::pair<std::string, std::string>{"x-quelto-tab", std::to_string(tab->id)});
  const HttpReply reply = server.send(request);
  EXPECT_EQ(reply.body, R"({"ok":true})");
  EXPECT_NE(get(page_of(tab->id)).body.find("Edited on disk</h1>"), std::string::npos);
}

TEST_F(IndexPage, TheDocumentPageCarriesTheTabAndTheConfiguration) {
  write_file(config_file_path(),
             R"({"theme":"dark","md_font":"Fira \"Sans\"","update_available_version":"9.1.0","update_url":"u'1",)"
             R"("update_setup_sha256":"abc","ui":{"zoom_fs":1.25}})");
  write_file(custom_css_path(), "p{color:red}</style><b>x</b>");
  const fs::path folder = folders.profile() / "it's";
  fs::create_directories(folder);
  auto tab = document_tab(folder / "a.md");
  tab->auto_live_edit = 7;

  HttpReply reply = get(page_of(tab->id));
  ASSERT_EQ(reply.status, 200u);
  const std::string& page = reply.body;
  const std::string doc_path = (folder / "a.md").string();
  const std::string escaped_path = std::regex_replace(doc_path, std::regex("'"), "\\'");
  for (const std::string& part : {
           "window.__mdTitle='" + escaped_path + " - quelto';window.__mdMaximized=false;window.__mdAlwaysOnTop=false;"
               "window.__mdIsMac=false;window.__mdIsLinux=false;window.__mdDocPath='" + escaped_path +
               "';window.__mdFolderMode=false;window.__mdLiveCapable=true;window.__mdAutoLiveEdit=7;"
               "window.__mdTabsMode=false;window.__mdDesktopFrame=false;window.__mdSourceStamp=null;try{history.scrollRestoration='manual'}catch(e){};"
               "document.title=window.__mdTitle;window.__mdExts=[];",
           "window.__MD_TAB=" + std::to_string(tab->id) + ";",
           std::string("<style id=\"__md_custom_css\">p{color:red}<\\/style><b>x<\\/b></style>"),
           std::string("<style>:root{--md-font:\"Fira \\\"Sans\\\"\",sans-serif;}</style></head>"),
           std::string("\"theme\":\"dark\""),
           std::string("\"zoom_fs\":1.25"),
           std::string("window.__mdUpdateVersion='9.1.0';window.__mdUpdateUrl='u\\'1';window.__mdSetupUrl='"
                       "https://quelto.app/download/quelto-setup-pro-9.1.0.exe';window.__mdUpdateSha256='abc';"),
           fmt::format("window.__mdUpdateInstalls={};", platform::installers_run_here()),
           std::string("window.__mdIsWindows=true;window.__mdIsIntl=false;</script></body>"),
           std::string("<img src=\"/_img?src="),
       }) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(page.find("window.__mdNewTabHost=true"), std::string::npos);
  expect_nonce_matches_policy(reply);
}

// The page names the stamp of the file its text was rendered from, by which it knows a text it reads
// later for the one it shows. A changed file that renders to the same page keeps the page's
// generation and gives it the new stamp.
TEST_F(IndexPage, ThePageCarriesTheStampOfTheFileItWasRenderedFrom) {
  auto tab = document_tab(folders.profile() / "a.md");
  tab->html.set("<p>x</p>", FileStamp{.mtime_ms = 1700000000123, .size = 42});
  const std::uint64_t generation = tab->html.version().generation;
  EXPECT_NE(get(page_of(tab->id)).body.find("window.__mdSourceStamp={mtime:1700000000123,size:42};"), std::string::npos);
  tab->html.set("<p>x</p>", FileStamp{.mtime_ms = 1700000000999, .size = 43});
  EXPECT_EQ(tab->html.version().generation, generation);
  EXPECT_NE(get(page_of(tab->id)).body.find("window.__mdSourceStamp={mtime:1700000000999,size:43};"), std::string::npos);
}

TEST_F(IndexPage, APlaceholderTabOffersTheProfileFolderForNewFiles) {
  HttpReply reply = get("/?tab=1");
  EXPECT_NE(reply.body.find("window.__mdNewTabHost=true;window.__mdNewTabDir='" + folders.profile().string() + "';"),
            std::string::npos);
  EXPECT_NE(reply.body.find("window.__mdUpdateVersion='';"), std::string::npos);

  // With a document tab, its folder is offered instead.
  const fs::path docs = folders.profile() / "docs";
  fs::create_directories(docs);
  document_tab(docs / "a.md");
  reply = get("/?tab=1");
  EXPECT_NE(reply.body.find("window.__mdNewTabDir='" + docs.string() + "';"), std::string::npos);
}

TEST_F(IndexPage, OnlyCompatibleEnabledUnrevokedExtensionsAreListed) {
  const auto plugin = [](const std::string& id, const std::string& extra) {
    write_file(plugins_dir() / id / "plugin.json", R"({"id":")" + id + "\"" + extra + "}");
  };
  plugin("good", R"(,"name":{"en":"Good","zh-CN":"好"},"version":"1.2","minHostVersion":"2.0.31",)"
                 R"("permissions":{"ui":["toolbar",3,"</script>"],"open":true},"activate":{"toolbar":{"icon":"i.png"}},)"
                 R"("settings":{"n":{"default":1},"s":{"default":"x"},"d":{}})");
  plugin("newer", R"(,"minHostVersion":"2.1")");
  plugin("off", "");
  plugin("revoked", "");
  plugin("mismatch", R"(,"entry":"x.js")");
  write_file(plugins_dir() / "mismatch" / "plugin.json", R"({"id":"other"})");
  write_file(plugins_dir() / ".staging-good" / "plugin.json", R"({"id":".staging-good"})");
  write_file(plugins_state_path(), R"({"plugins":{"off":{"enabled":false},"revoked":{"revoked":"malware"},)"
                                   R"("good":{"settings":{"n":2.5,"s":7,"zzz":1}}}})");
  auto tab = document_tab(folders.profile() / "a.md");
  const std::string page = get(page_of(tab->id)).body;
  const std::string name = page.find("\"name\":\"好\"") != std::string::npos ? "好" : "Good";
  EXPECT_NE(page.find(R"(window.__mdExts=[{"activate":{"toolbar":{"icon":"i.png"}},"canOpen":true,"entry":"main.js",)"
                      R"("i18n":"i18n.json","id":"good","name":")" + name +
                      R"(","permissions":{"ui":["toolbar","\u003c/script>"]},"settings":{"d":null,"n":2.5,"s":"x"},)"
                      R"("toolbar":{"icon":"i.png"},"version":"1.2"}];)"),
            std::string::npos)
      << page.substr(page.find("window.__mdExts="), 400);
}

TEST_F(IndexPage, TheEditPreviewAndAnUnknownTabAreServed) {
  auto tab = document_tab(folders.profile() / "a.md");
  server.state().active_index = 1;
  // No tab 99: the active tab is served.
  EXPECT_NE(get("/?tab=99").body.find("window.__MD_TAB=" + std::to_string(tab->id) + ";"), std::string::npos);
  HttpReply preview = get(page_of(tab->id) + "&edit-preview=1");
  EXPECT_EQ(preview.status, 200u);
  EXPECT_NE(preview.body.find("<p>x</p>"), std::string::npos);
}

// A large document's page carries the first piece of its body and the script that takes in the
// rest; the rest comes as the page shows it (images through the image route), by the generation of
// the text the page came from, and a page of an older text learns that it must start afresh.
TEST_F(IndexPage, ALargePageCarriesItsFirstPieceAndTakesTheRestByGeneration) {
  std::string markdown;
  for (int i = 0; markdown.size() < 700 * 1024; ++i) markdown += fmt::format("## Part {}\n\nSome text of part {}.\n\n", i, i);
  markdown += "![last](pics/last.png)\n";
  auto tab = document_tab(folders.profile() / "big.md");
  tab->html.set(render_markdown_str(markdown).value());
  const std::uint64_t generation = tab->html.version().generation;

  const HttpReply reply = get(page_of(tab->id));
  expect_nonce_matches_policy(reply);
  const std::string& page = reply.body;
  EXPECT_NE(page.find(">Part 0</h2>"), std::string::npos);
  EXPECT_EQ(page.find(">Part 3000</h2>"), std::string::npos);
  EXPECT_NE(page.find(fmt::format("window.__mdLaterBody={};", generation)), std::string::npos);
  // Where the rest belongs, the first piece closed: before the scripts that follow the document.
  EXPECT_NE(page.find("\n</div>\n\r\n<script nonce="), std::string::npos);
  const std::size_t loader = page.find("src=\"/_page/later-body.js?v=");
  ASSERT_NE(loader, std::string::npos);
  EXPECT_LT(loader, page.find("src=\"/_page/tab-first.js?v="));

  const HttpReply later = get(page_of(tab->id) + fmt::format("&later={}", generation));
  ASSERT_EQ(later.status, 200u);
  EXPECT_EQ(later.header("content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(later.header("cache-control"), "no-store");
  EXPECT_TRUE(later.body.starts_with("p")) << later.body.substr(0, 80);
  EXPECT_NE(later.body.find("\nu"), std::string::npos);
  EXPECT_NE(later.body.find(">Part 3000</h2>"), std::string::npos);
  EXPECT_NE(later.body.find("<img src=\"/_img?src="), std::string::npos);
  // Every part once, in the page or in the rest.
  for (const int part : {0, 1, 400, 3000}) {
    const std::string heading = fmt::format(">Part {}</h2>", part);
    EXPECT_EQ((page.find(heading) != std::string::npos) + (later.body.find(heading) != std::string::npos), 1) << part;
  }

  EXPECT_EQ(get(page_of(tab->id) + "&later=x").status, 400u);
  // The same text rendered again (the file touched, the document handed over once more) leaves the
  // page whole: it must not load a second time.
  tab->html.set(render_markdown_str(markdown).value());
  EXPECT_EQ(get(page_of(tab->id) + fmt::format("&later={}", generation)).status, 200u);
  tab->html.set(render_markdown_str(markdown + "more\n").value());
  EXPECT_EQ(get(page_of(tab->id) + fmt::format("&later={}", generation)).status, 409u);

  // The split editor's preview takes its rest the same way.
  const std::string preview = get(page_of(tab->id) + "&edit-preview=1").body;
  EXPECT_EQ(preview.find(">Part 3000</h2>"), std::string::npos);
  EXPECT_NE(preview.find("window.__mdLaterBody="), std::string::npos);
}

// While a large document still renders, its page comes from the render of its beginning; the rest
// of that page waits for the whole render and comes from it where that begins alike, else the page
// starts afresh. The split editor's preview waits for the whole.
TEST_F(IndexPage, ALargeDocumentsHeadIsServedAndItsRestComesFromTheWholeRender) {
  std::string markdown = "Read [the end][late] first.\n\n";
  for (int i = 0; markdown.size() < 3 * 1024 * 1024; ++i) markdown += fmt::format("## Part {}\n\nSome text of part {}.\n\n", i, i);
  markdown += "[late]: https://example.com/late\n";
  auto tab = document_tab(folders.profile() / "big.md", false);
  EXPECT_EQ(get(page_of(tab->id) + "&probe=1").body, "0");
  tab->offer_head(tab->html.version_apart(render_head(markdown, 1024 * 1024).value()));
  const std::uint64_t head = tab->head()->generation;
  EXPECT_EQ(get(page_of(tab->id) + "&probe=1").body, "1");
  EXPECT_EQ(get(page_of(tab->id) + "&probe=1&edit-preview=1").body, "0");

  const std::string page = get(page_of(tab->id)).body;
  EXPECT_NE(page.find("<a href=\"https://example.com/late\">the end</a>"), std::string::npos);
  // A page served from the head holds its rest near the screen only, whatever the whole's size.
  EXPECT_NE(page.find(fmt::format("window.__mdWindowedBody={};", head)), std::string::npos);
  EXPECT_NE(page.find("src=\"/_page/mermaid-loader.js?v="), std::string::npos);
  EXPECT_EQ(get(page_of(tab->id) + "&edit-preview=1").body.find("the end</a>"), std::string::npos);
  // Asked before the whole is there, the rest comes once it is.
  auto rest = std::async(std::launch::async, [&] { return get(page_of(tab->id) + fmt::format("&later={}", head)); });
  EXPECT_EQ(rest.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  tab->html.set(render_markdown_str(markdown).value());
  tab->mark_rendered();
  const HttpReply later = rest.get();
  ASSERT_EQ(later.status, 200u);
  for (const int part : {0, 1, 400, 30000}) {
    const std::string heading = fmt::format(">Part {}</h2>", part);
    EXPECT_EQ((page.find(heading) != std::string::npos) + (later.body.find(heading) != std::string::npos), 1) << part;
  }

  tab->html.set(render_markdown_str("# Another beginning\n\n" + markdown).value());
  EXPECT_EQ(get(page_of(tab->id) + fmt::format("&later={}", head)).status, 409u);
}

// What every page shares answers anyone, kept by the browser for good at the address that names its
// digest and asked for again at any other.
TEST_F(IndexPage, SharedAssetsAreKeptByTheBrowserAtTheirDigestsAddress) {
  for (const std::string_view name : {"main.css", "tab-first.js", "strings.js"}) {
    const auto file = shared_asset_file(name);
    ASSERT_TRUE(file) << name;
    const std::string address = "/_page/" + std::string(name) + "?v=";
    const HttpReply kept = server.send({.method = "GET", .target = address + file->digest});
    EXPECT_EQ(kept.status, 200u) << name;
    EXPECT_EQ(kept.body, file->text);
    EXPECT_EQ(kept.header("content-type"), std::string(file->content_type));
    EXPECT_EQ(kept.header("cache-control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(server.send({.method = "GET", .target = address + "old"}).header("cache-control"), "no-cache");
  }
  EXPECT_EQ(server.send({.method = "GET", .target = "/_page/other.js"}).status, 404u);
}

// The page goes out in pieces: a HEAD names the same length without sending them, and the connection
// reads on cleanly after both.
TEST_F(IndexPage, GetAndHeadOfThePageKeepTheConnectionsFraming) {
  auto tab = document_tab(folders.profile() / "a.md");
  testing::HttpConnection connection(server.port());
  const HttpReply page = connection.send(server.authorised("GET", page_of(tab->id)));
  ASSERT_EQ(page.status, 200u);
  EXPECT_EQ(page.header("content-length"), std::to_string(page.body.size()));
  EXPECT_TRUE(page.body.starts_with("<!DOCTYPE html>")) << page.body.substr(0, 200);
  EXPECT_TRUE(page.body.ends_with("</html>\n"));

  const HttpReply head = connection.start(server.authorised("HEAD", page_of(tab->id)));
  EXPECT_EQ(head.status, 200u);
  EXPECT_EQ(head.header("content-length"), std::to_string(page.body.size()));
  EXPECT_EQ(connection.send(server.authorised("GET", page_of(tab->id) + "&probe=1")).body, "1");
}

}  // namespace
}  // namespace quelto
