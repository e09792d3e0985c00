#include <sys/stat.h>

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <future>

#include "live_session/live_state.h"
#include "server/editor_api/document_write.h"
#include "server/editor_api/editor_api_fixture.h"
#include "server/editor_api/save_guard.h"
#include "support/version_history.h"
#include "support/wait_until.h"
#include "util/file_stamp.h"
#include "version_store/recording_hooks.h"
#include "version_store/recording_queue.h"
#include "watcher/file_watcher.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::EditorApiRoutes;
using testing::Sent;
using testing::read_file;
using testing::write_file;

std::size_t snapshot_count(const fs::path& document) {
  const fs::path folder = snapshot_root() / snapshot_key(document);
  if (!fs::exists(folder)) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST_F(EditorApiRoutes, SaveKeepsTheOutsideChangeThenTheEditAndTheWatcherAddsNothing) {
  write_file(document, "outside\n");
  ::chmod(document.c_str(), 0640);
  const auto answer = call("POST", "/_edit/save", R"({"content":"edited\n","path":)" + json_text(document.string()) + "}");
  EXPECT_EQ(read_file(document), "edited\n");
  const auto stamp = file_stamp(document);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(answer.dump(), nlohmann::json({{"mtime", stamp->mtime_ms}, {"ok", true}, {"size", 7}}).dump());
  struct stat info{};
  ::stat(document.c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "the document keeps its permissions";
  EXPECT_TRUE(tab->own_save_pending);
  EXPECT_EQ(snapshot_count(document), 1u);

  ASSERT_TRUE(testing::wait_until([&] { return testing::stored_tags(document).size() == 2; }));
  EXPECT_EQ(testing::stored_tags(document), (std::vector<std::string>{"quelto-pre-save", "quelto-edit"}));
  record_external_job(document, "quelto-edit");  // what the watcher does when it sees the write
  EXPECT_EQ(testing::stored_tags(document).size(), 2u);

  // Within the interval only a save the user asked for records, and it keeps the unrecorded text.
  call("POST", "/_edit/save", R"({"content":"again\n"})");
  call("POST", "/_edit/save", R"({"content":"third\n","manual":true})");
  ASSERT_TRUE(testing::wait_until([&] { return testing::stored_tags(document).size() == 4; }));
  EXPECT_EQ(testing::stored_versions(document)[1].src, "quelto-pre-save");
  EXPECT_EQ(snapshot_count(document), 3u);
}

// In-place editing writes as the writer types (unrecorded within the interval), then saves the same
// text once more as the session's last save, which records it: counted against the file the typing
// left, each edit would show +0 -0.
TEST_F(EditorApiRoutes, EachSavedVersionCountsAgainstTheNewestRecordedOne) {
  write_file(document, "one\ntwo\n");
  call("POST", "/_versions/checkpoint", "{}");
  for (const char* text : {"one\nTWO\n", "ONE\nTWO\nthree\n"}) {
    call("POST", "/_edit/save", R"({"content":)" + json_text(text) + "}");
    call("POST", "/_edit/save", R"({"content":)" + json_text(text) + R"(,"final":true})");
  }
  ASSERT_TRUE(testing::wait_until([&] { return testing::stored_tags(document).size() == 3; }));
  const auto versions = testing::stored_versions(document);  // newest first
  ASSERT_EQ(versions.size(), 3u);
  const std::pair<std::int64_t, std::int64_t> counts[] = {{2, 1}, {1, 1}, {2, 0}};
  for (std::size_t i = 0; i < versions.size(); ++i) {
    EXPECT_EQ(std::pair(versions[i].added.value_or(-1), versions[i].removed.value_or(-1)), counts[i]) << versions[i].src;
  }
}

TEST_F(EditorApiRoutes, TheWatcherTakesTheSaveAsTheProgramsOwnAndAddsNoVersion) {
  write_file(document, "outside\n");
  Runtime watcher_runtime{1, 2};
  auto watcher = start_file_watcher(server.shared_state(), watcher_runtime, document);
  ASSERT_TRUE(watcher) << watcher.error();
  const auto events = tab->page_events.subscribe();
  call("POST", "/_edit/save", R"({"content":"# edited\n"})");
  ASSERT_TRUE(testing::wait_until([&] {
    auto received = events->try_recv();
    auto* text = std::get_if<std::string>(&received);
    return text && *text == "preview-update";
  }));
  EXPECT_FALSE(tab->own_save_pending);
  EXPECT_NE(tab->html.copy().find("edited"), std::string::npos);
  // The watcher's recording queues behind the save's: once it has run, the two versions stay two.
  std::promise<void> drained;
  post_recording([&] { drained.set_value(); });
  drained.get_future().wait();
  EXPECT_EQ(testing::stored_tags(document), (std::vector<std::string>{"quelto-pre-save", "quelto-edit"}));
  (*watcher).reset();  // stopped before its runtime goes
}

// A save changes only the bytes of what the writer changed: a UTF-8 byte-order mark stays, a file read
// as gb18030 is written in gb18030, and the version recorded is the file as written (the watcher's
// record of the same file adds none). A character the file's encoding cannot hold writes nothing.
// Bytes outside the change stay as they were, malformed or not.
TEST_F(EditorApiRoutes, SaveKeepsTheFilesEncodingAndByteOrderMark) {
  write_file(document, "\xEF\xBB\xBF# Notes\r\n");
  call("POST", "/_edit/save", R"({"content":"# Notes\r\nmore\r\n"})");
  EXPECT_EQ(read_file(document), "\xEF\xBB\xBF# Notes\r\nmore\r\n");
  ASSERT_TRUE(testing::wait_until([&] { return testing::stored_tags(document).size() == 2; }));
  record_external_job(document, "quelto-edit");
  EXPECT_EQ(testing::stored_tags(document).size(), 2u);

  write_file(document, "\xC4\xE3\xBA\xC3\n");
  EXPECT_EQ(call("GET", "/_edit/content")["content"], "\u4F60\u597D\n");
  call("POST", "/_edit/save", R"({"content":"\u4F60\u597D\uFF0C\u4E16\u754C\n"})");
  EXPECT_EQ(read_file(document), "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\n");

  tab->own_save_pending = false;
  const auto refused = call("POST", "/_edit/save", R"({"content":"\uE5E5"})", 500);
  EXPECT_EQ(refused["error"], "保存失败: gb18030 has no bytes for U+E5E5");
  EXPECT_EQ(read_file(document), "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\n");
  EXPECT_FALSE(tab->own_save_pending) << "nothing was written";

  // Bytes that read as another character or as none stay where the writer changed nothing.
  write_file(document, "\x80 one\n\xFF two\n");
  call("POST", "/_edit/save", R"({"content":"\u20AC one\n\uFFFD 2\n"})");
  EXPECT_EQ(read_file(document), "\x80 one\n\xFF 2\n");
}

TEST_F(EditorApiRoutes, SaveCreatesANewFileWithOneVersionAndNoGuardCopy) {
  EXPECT_EQ(call("POST", "/_edit/save", R"({"content":"new"})")["ok"], true);
  EXPECT_EQ(read_file(document), "new");
  ASSERT_TRUE(testing::wait_until([&] { return testing::stored_tags(document).size() == 1; }));
  EXPECT_EQ(testing::stored_tags(document), std::vector<std::string>{"quelto-edit"});
  EXPECT_EQ(snapshot_count(document), 0u);
}

TEST_F(EditorApiRoutes, SaveRefusesAnotherDocumentABlankTabAndAFailedWriteLeavesNoFlag) {
  write_file(document, "kept");
  const std::string other = R"({"content":"x","path":)" + json_text((temp.path() / "other.md").string()) + "}";
  EXPECT_EQ(call("POST", "/_edit/save", other, 409).dump(),
            R"({"error":"文档已切换，本次保存已取消","ok":false,"switched":true})");
  EXPECT_EQ(read_file(document), "kept");
  EXPECT_FALSE(tab->own_save_pending);
  EXPECT_EQ(call("POST", "/_edit/save", R"({"content":"x"})", 403, {.tab = 1}).dump(),
            R"({"error":"非法文件路径","ok":false})");
  call("POST", "/_edit/save", R"({"content":1})", 422);

  // A document whose folder is a file cannot be written.
  write_file(temp.path() / "plain", "");
  tab->md_file->write([&](fs::path& path) { path = temp.path() / "plain" / "doc.md"; });
  const auto failed = call("POST", "/_edit/save", R"({"content":"x"})", 500);
  EXPECT_EQ(failed["error"].get<std::string>().rfind("保存失败: ", 0), 0u) << failed.dump();
  EXPECT_FALSE(tab->own_save_pending) << "nothing was written, so no change of the file is ours";
}

TEST_F(EditorApiRoutes, ContentAnswersSameLiveOrTheText) {
  write_file(document, "\xEF\xBB\xBFhello\n");
  const auto read = call("GET", "/_edit/content");
  const auto stamp = file_stamp(document);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(read.dump(), nlohmann::json({{"content", "hello\n"},
                                         {"mtime", stamp->mtime_ms},
                                         {"path", document.string()},
                                         {"size", 9}})
                             .dump());
  // The stamp of the text read is what the page sends back to learn that the file is unchanged.
  EXPECT_EQ(call("GET", "/_edit/content?expect_mtime=" + read["mtime"].dump() + "&expect_size=9").dump(),
            R"({"same":true})");
  const auto saved = call("POST", "/_edit/save", R"({"content":"saved\n"})");
  const std::string mtime = saved["mtime"].dump(), size = saved["size"].dump();
  EXPECT_EQ(call("GET", "/_edit/content?expect_mtime=" + mtime + "&expect_size=" + size).dump(), R"({"same":true})");
  EXPECT_EQ(call("GET", "/_edit/content?expect_mtime=" + mtime)["content"], "saved\n") << "one value is not enough";
  EXPECT_EQ(call("GET", "/_edit/content?expect_mtime=" + mtime + "&expect_size=3")["content"], "saved\n");

  tab->live.write([&](std::shared_ptr<LiveState>& live) { live = std::make_shared<LiveState>(document, "pushed"); });
  EXPECT_EQ(call("GET", "/_edit/content?expect_mtime=" + mtime + "&expect_size=" + size).dump(),
            nlohmann::json({{"content", "pushed"}, {"live", true}, {"path", document.string()}}).dump());
  tab->live.write([&](std::shared_ptr<LiveState>& live) {
    live = std::make_shared<LiveState>(temp.path() / "other.md", "pushed");
  });
  EXPECT_EQ(call("GET", "/_edit/content")["content"], "saved\n") << "a session of another document is ignored";
}

TEST_F(EditorApiRoutes, RenderAnswersTheRangeOrTheWholeBody) {
  const std::string text = json_text("# Title\n\npara one\n\n- item\n");
  const auto range = call("POST", "/_edit/render", R"({"content":)" + text + R"(,"start":3,"end":3})");
  EXPECT_EQ(range["ok"], true);
  const std::string html = range["html"];
  EXPECT_NE(html.find("data-md-line=\"3\""), std::string::npos) << html;
  EXPECT_EQ(html.find("<h1"), std::string::npos) << html;
  EXPECT_EQ(html.find("<body"), std::string::npos) << html;
  for (const char* whole : {R"(,"start":0,"end":3)", R"(,"start":4,"end":2)", ""}) {
    const std::string all = call("POST", "/_edit/render", R"({"content":)" + text + whole + "}")["html"];
    EXPECT_NE(all.find("<h1"), std::string::npos) << whole;
    EXPECT_NE(all.find("item"), std::string::npos) << whole;
  }
  EXPECT_EQ(call("POST", "/_edit/render", R"({"content":"","start":1,"end":2})").dump(), R"({"html":"","ok":true})");
}

TEST_F(EditorApiRoutes, PrepareRenderBringsAStalePageUpToDate) {
  write_file(document, "# Fresh\n");
  tab->html.set("stale");
  tab->html_dirty = true;
  EXPECT_EQ(call("POST", "/_edit/prepare-render").dump(), R"({"ok":true})");
  EXPECT_FALSE(tab->html_dirty);
  EXPECT_NE(tab->html.copy().find("Fresh"), std::string::npos);
}

TEST_F(EditorApiRoutes, SnippetsAreReplacedWhole) {
  EXPECT_EQ(call("GET", "/_edit/config").dump(), R"({"snippets":{}})");
  EXPECT_EQ(call("POST", "/_edit/config", R"({"snippets":{"tb":"| a |","h":"# ${1}"}})").dump(), R"({"ok":true})");
  call("POST", "/_edit/config", R"({"snippets":{"n":3}})", 422);
  EXPECT_EQ(call("GET", "/_edit/config").dump(), R"({"snippets":{"h":"# ${1}","tb":"| a |"}})");
  call("POST", "/_edit/config", R"({"snippets":{"only":"x"}})");
  EXPECT_EQ(call("GET", "/_edit/config").dump(), R"({"snippets":{"only":"x"}})");
}

TEST_F(EditorApiRoutes, ToggleFlipsTheBoxInTheFileAndRefusesWhatItCannotDo) {
  write_file(document, "intro\r\n\r\n- [ ] a\r\n- [x] b\r\n");
  EXPECT_EQ(call("POST", "/_todo/toggle", R"({"line":3,"index":1,"count":2})").dump(), R"({"line":4,"ok":true})");
  EXPECT_EQ(read_file(document), "intro\r\n\r\n- [ ] a\r\n- [ ] b\r\n");
  EXPECT_EQ(snapshot_count(document), 1u) << "the file before the click is kept";
  EXPECT_FALSE(tab->own_save_pending) << "the watcher sees an outside change";

  EXPECT_EQ(call("POST", "/_todo/toggle", R"({"line":3,"index":2,"count":2})", 404).dump(),
            R"({"error":"task line not found","ok":false})");
  EXPECT_EQ(call("POST", "/_todo/toggle", R"({"line":1,"index":0,"count":1})", 403, {.tab = 1}).dump(),
            R"({"error":"非法文件路径","ok":false})");
  call("POST", "/_todo/toggle", R"({"line":1,"index":-1,"count":1})", 422);
  EXPECT_EQ(read_file(document), "intro\r\n\r\n- [ ] a\r\n- [ ] b\r\n");
}

// A click names the page's block (its first line) and the box's place among the block's boxes: it
// flips that box or, when the block holds no such box, nothing at all.
TEST_F(EditorApiRoutes, ToggleFlipsABoxOfTheClickedBlockOrNone) {
  const std::string quoted = "- [ ] a\n- [ ] b\n\n> - [ ] quoted\n\n1. [ ] numbered\n";
  const struct {
    std::string file;
    std::string click;   // the request body
    std::string after;   // the file afterwards; "" when the click is refused and the file left alone
  } cases[] = {
      {quoted, R"({"line":4,"index":0,"count":1})", "- [ ] a\n- [ ] b\n\n> - [x] quoted\n\n1. [ ] numbered\n"},
      {quoted, R"({"line":6,"index":0,"count":1})", "- [ ] a\n- [ ] b\n\n> - [ ] quoted\n\n1. [x] numbered\n"},
      {quoted, R"({"line":4,"index":1,"count":2})", ""},
      {"> > - [ ] deep\n> > - [x] deeper\n", R"({"line":1,"index":1,"count":2})", "> > - [ ] deep\n> > - [ ] deeper\n"},
      {"> intro\n>\n> 1. [ ] one\n>    - [ ] two\n", R"({"line":1,"index":1,"count":2})",
       "> intro\n>\n> 1. [ ] one\n>    - [x] two\n"},
      // The same line in two blocks: the clicked block's own.
      {"- [ ] same\n\ntext\n\n- [ ] same\n", R"({"line":5,"index":0,"count":1})", "- [ ] same\n\ntext\n\n- [x] same\n"},
      {"> - [ ] same\r\n\r\n- [ ] same\r\n", R"({"line":1,"index":0,"count":1})", "> - [x] same\r\n\r\n- [ ] same\r\n"},
      {"para\n\n> - [x] last", R"({"line":3,"index":0,"count":1})", "para\n\n> - [ ] last"},
      // Lists of digits and ")" hold tasks too; a click flips its own line, never the next list's.
      {"1) [ ] paren\n\n- [ ] next\n", R"({"line":1,"index":0,"count":1})", "1) [x] paren\n\n- [ ] next\n"},
      {"1) [ ] paren\n2. [ ] two\n", R"({"line":1,"index":0,"count":1})", "1) [x] paren\n2. [ ] two\n"},
      {"1) [ ] a\n2) [x] b\n", R"({"line":1,"index":1,"count":2})", "1) [ ] a\n2) [ ] b\n"},
      // A block without tasks flips nothing, not the task of the block after it.
      {"- [ ] x\n\nplain\n- [ ] y\n", R"({"line":3,"index":0,"count":1})", ""},
  };
  for (const auto& c : cases) {
    write_file(document, c.file);
    call("POST", "/_todo/toggle", c.click, c.after.empty() ? 404 : 200);
    EXPECT_EQ(read_file(document), c.after.empty() ? c.file : c.after) << c.file << " " << c.click;
  }
}

// A document the user may not write is never replaced, though its folder would let a rename do it:
// each route that writes it says why and leaves its bytes and its mode. (Tests run as the superuser,
// whom only the mode bits tell that the file is read-only.)
TEST_F(EditorApiRoutes, AReadOnlyDocumentIsRefusedByEveryRouteThatWritesIt) {
  const std::string before = "- [ ] a\r\n";
  for (const auto& [route, body] : {std::pair{"/_edit/save", R"({"content":"new\n","manual":true})"},
                                    std::pair{"/_todo/toggle", R"({"line":1,"index":0,"count":1})"}}) {
    write_file(document, before);
    ::chmod(document.c_str(), 0444);
    EXPECT_EQ(call("POST", route, body, 500).dump(), R"({"error":"保存失败: 文件只读","ok":false})") << route;
    EXPECT_EQ(read_file(document), before) << route;
    EXPECT_EQ(fs::status(document).permissions(), fs::perms(0444)) << route;
    EXPECT_FALSE(tab->own_save_pending) << route;
    ::chmod(document.c_str(), 0644);
  }
}

TEST(DocumentWrite, AFileChangedSinceItWasReadIsLeftAlone) {
  testing::TempDir temp;
  const fs::path document = temp.path() / "doc.md";
  write_file(document, "changed meanwhile");
  EXPECT_EQ(replace_if_unchanged(document, "read before", "flipped"), false);
  EXPECT_EQ(read_file(document), "changed meanwhile");
  EXPECT_EQ(replace_if_unchanged(document, "changed meanwhile", "flipped"), true);
  EXPECT_EQ(read_file(document), "flipped");
  EXPECT_EQ(replace_if_unchanged(temp.path() / "gone.md", "", "x"), false) << "a deleted file is not recreated";
}

TEST_F(EditorApiRoutes, AssetIsStoredBesideTheDocumentUnderANewName) {
  const Sent png{.content_type = "application/octet-stream", .headers = {{"x-filetype", "image/png"}}};
  const auto first = call("POST", "/_edit/asset", std::string("\x89PNG\0", 5), 200, png);
  const std::string relative = first["relative"];
  EXPECT_TRUE(RE2::FullMatch(relative, R"(\.__assets/img_\d{8}_\d{6}_\d{3}\.png)")) << relative;
  EXPECT_EQ(first["display"], "pasted.png");
  EXPECT_EQ(first["alt"], "pasted");
  EXPECT_EQ(first["isImage"], true);
  EXPECT_EQ(read_file(temp.path() / relative), std::string("\x89PNG\0", 5));

  const Sent named{.content_type = "application/octet-stream",
                   .headers = {{"x-filename", "50%25%zz%E6%96%87.PDF"}, {"x-filetype", "application/pdf"}}};
  const auto pdf = call("POST", "/_edit/asset", "pdf", 200, named);
  EXPECT_EQ(pdf.dump(), nlohmann::json({{"alt", "50%%zz\xE6\x96\x87"},
                                        {"display", "50%%zz\xE6\x96\x87.PDF"},
                                        {"isImage", false},
                                        {"ok", true},
                                        {"relative", pdf["relative"]}})
                            .dump());
  EXPECT_TRUE(RE2::FullMatch(pdf["relative"].get<std::string>(), R"(\.__assets/file_[\d_]+\.pdf)"));
  EXPECT_EQ(call("POST", "/_edit/asset", "x", 403, {.content_type = "application/octet-stream", .tab = 1}).dump(),
            R"({"error":"非法文件路径","ok":false})");
}

}  // namespace
}  // namespace quelto
