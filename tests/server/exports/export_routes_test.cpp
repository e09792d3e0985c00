// The export routes over the real server, with a scripted Save As dialog in place of the platform's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <future>
#include <mutex>

#include "i18n/i18n.h"
#include "server/exports/export_routes.h"
#include "support/scoped_env.h"
#include "support/test_server.h"
#include "support/wait_until.h"
#include "util/base64.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using namespace std::string_view_literals;

constexpr std::string_view kPng = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"sv;

// Answers every dialog with the scripted path; while held, each dialog waits like a person would.
struct ScriptedDialog {
  // Guards held, proposed and the waits. The tests set answer and held, and compare proposed,
  // without taking it, which is correct only while no request is running: before a post is sent or
  // after its reply has arrived.
  std::mutex mutex;
  std::condition_variable released;
  bool held = false;
  std::optional<fs::path> answer;
  std::vector<std::string> proposed;  // the file names the dialogs offered

  SaveDialog dialog() {
    // The callback keeps a pointer to this object, so the ScriptedDialog must stay in place for as
    // long as the server can call it.
    return [this](const fs::path& document, const ExportFileType& type) {
      std::unique_lock lock(mutex);
      // Recorded before the wait, so asked() counts the dialogs that are open and not only those
      // already answered.
      proposed.push_back(save_dialog_request(document, type).file_name);
      // The wait gives up the mutex, which lets further dialogs open and asked() look in while
      // this one is held. With held false it returns at once.
      released.wait(lock, [&] { return !held; });
      return answer;
    };
  }
  std::size_t asked() {
    std::lock_guard lock(mutex);
    return proposed.size();
  }
  // Changes held under the mutex so that no dialog can miss the wake-up between testing held and
  // falling asleep. Several dialogs may be waiting, hence notify_all.
  void release() {
    std::lock_guard lock(mutex);
    held = false;
    released.notify_all();
  }
};

class ExportRoutes : public ::testing::Test {
 protected:
  // The tab gets its HTML but is not marked as rendered. The HTML export test depends on that to
  // find a document still in progress.
  ExportRoutes() {
    set_language(Language::en);
    write_file(docs / "pic.png", "png-pic");
    write_file(docs / "guide.md", "# Still rendering\n");
    tab = testing::add_tab(server.state(), (docs / "report.final.md").string());
    tab->html.set(R"(<html><head></head><body><h1>Report</h1><img src="pic.png"></body></html>)");
  }

  testing::HttpReply post(const std::string& route, const std::string& body) {
    auto request = server.authorised("POST", route);
    // Puts this tab's id into whichever header authorised() left last, so it has to run before the
    // content type is set on the request.
    request.headers.back().second = std::to_string(tab->id);
    request.header("content-type", "application/json").body = body;
    return server.send(request);
  }
  // A status mismatch is recorded and the body still returned. Text that is not JSON becomes a
  // discarded value instead of an exception, so the caller's comparison fails with a readable
  // message.
  nlohmann::json answer_of(const testing::HttpReply& reply, unsigned status) {
    EXPECT_EQ(reply.status, status) << reply.body;
    return nlohmann::json::parse(reply.body, nullptr, false);
  }

  testing::TempUserFolders folders;
  testing::TempDir temp;
  fs::path docs = temp.path() / "docs";
  // Declared before the server, and so destroyed after it: the export routes hold the callback
  // that points here.
  ScriptedDialog dialog;
  testing::TestServer server{1, {}, [this](Router& router, Runtime& runtime) {
                               bind_export_routes(router, server.shared_state(), runtime, dialog.dialog());
                             }};
  std::shared_ptr<TabState> tab;
};

TEST_F(ExportRoutes, CsvIsWrittenWhereTheUserChoseOrNothingWhenCancelled) {
  dialog.answer = temp.path() / "table.csv";
  const auto saved = answer_of(post("/_export_csv", R"({"rows":[["a","b"],["1,5","abc"]]})"), 200);
  EXPECT_EQ(saved, (nlohmann::json{{"ok", true}, {"path", (temp.path() / "table.csv").string()}}));
  // The file opens with a UTF-8 byte order mark, rows are parted by CRLF with none after the last,
  // and only the field containing a comma is quoted. The literal is split after \xBF because the
  // following "a" would otherwise be read as another hex digit.
  EXPECT_EQ(read_file(temp.path() / "table.csv"), "\xEF\xBB\xBF" "a,b\r\n\"1,5\",abc");
  // Only the last extension is replaced: report.final.md becomes report.final.csv.
  EXPECT_EQ(dialog.proposed, std::vector<std::string>{"report.final.csv"});

  dialog.answer = std::nullopt;
  // Without this the file of the first export would still be there and the last check could not
  // tell whether a cancelled one writes.
  fs::remove(temp.path() / "table.csv");
  EXPECT_EQ(post("/_export_csv", R"({"rows":[]})").body, R"({"cancelled":true,"ok":true})");
  EXPECT_FALSE(fs::exists(temp.path() / "table.csv"));
}

// An editor's text that could not be saved goes elsewhere byte for byte: its line ends, a missing
// final newline and all, the dialog proposing the document's name.
TEST_F(ExportRoutes, AnEditorsTextIsWrittenElsewhereAsSent) {
  dialog.answer = temp.path() / "copy.md";
  // In the raw string \r\n is a JSON escape, so the server decodes it to real line ends, which the
  // file must then hold unchanged.
  const auto saved = answer_of(post("/_export_md", R"({"content":"# A\r\nmixed\nno end"})"), 200);
  EXPECT_EQ(saved, (nlohmann::json{{"ok", true}, {"path", (temp.path() / "copy.md").string()}}));
  EXPECT_EQ(read_file(temp.path() / "copy.md"), "# A\r\nmixed\nno end");
  EXPECT_EQ(dialog.proposed, std::vector<std::string>{"report.final.md"});
}

TEST_F(ExportRoutes, AFailedWriteAnswers500WithThePathAndTheSystemsText) {
  // The folder "gone" is never created, so opening the file fails and the system's text follows
  // the path in the answer.
  const fs::path target = temp.path() / "gone" / "t.csv";
  dialog.answer = target;
  const auto failed = answer_of(post("/_export_csv", R"({"rows":[["x"]]})"), 500);
  EXPECT_EQ(failed, (nlohmann::json{{"ok", false}, {"error", "写入文件失败: " + target.string() + ": No such file or directory"}}));
}

TEST_F(ExportRoutes, APngIsCheckedBeforeAnyDialogAndWrittenUnchanged) {
  dialog.answer = temp.path() / "drawn.png";
  // Counting from zero, the space after "iVBO" is the symbol at offset 4, code 0x20.
  const auto not_base64 = answer_of(post("/_export_image", R"({"data":"iVBO RK"})"), 400);
  EXPECT_EQ(not_base64["error"], "图片数据不是合法 base64: invalid symbol 0x20 at offset 4");
  // Valid base64 of bytes that lack the PNG signature: it passes the decoding and is refused by
  // the second check.
  const auto jpeg = nlohmann::json{{"data", base64_encode("\xFF\xD8\xFF\xE0jpeg")}}.dump();
  EXPECT_EQ(answer_of(post("/_export_image", jpeg), 400), (nlohmann::json{{"ok", false}, {"error", "图片数据不是 PNG"}}));
  EXPECT_EQ(dialog.asked(), 0u);

  // The data URI prefix is accepted and stripped, while the bare base64 above was decoded too.
  // Width and height are only handed back in the answer.
  const auto body = nlohmann::json{{"data", "data:image/png;base64," + base64_encode(kPng)}, {"width", 3}, {"height", 2}};
  const auto saved = post("/_export_image", body.dump());
  EXPECT_EQ(saved.body, R"({"height":2,"ok":true,"path":")" + (temp.path() / "drawn.png").string() + R"(","width":3})");
  EXPECT_EQ(read_file(temp.path() / "drawn.png"), kPng);
}

// Asked while the tab still renders (a large document's page is shown from its beginning), the
// export waits for the whole document.
TEST_F(ExportRoutes, HtmlExportReportsTheWrittenSizeAndInlinesTheImages) {
  dialog.answer = temp.path() / "out";  // typed without extension: the scripted dialog keeps it as given
  // The request blocks until the tab is rendered, so it needs its own thread; sent from here,
  // mark_rendered() below would never be reached.
  auto exported = std::async(std::launch::async, [this] { return post("/_export_html", R"({"theme":"dark"})"); });
  // No reply after 300 ms and no dialog asked: the wait for the render comes before the question
  // where to save.
  EXPECT_EQ(exported.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_EQ(dialog.asked(), 0u);
  tab->mark_rendered();
  const auto saved = answer_of(exported.get(), 200);
  const std::string page = read_file(temp.path() / "out");
  EXPECT_EQ(saved["size_bytes"], page.size());
  EXPECT_EQ(saved["path"], (temp.path() / "out").string());
  EXPECT_NE(page.find("data:image/png;base64," + base64_encode("png-pic")), std::string::npos);
  EXPECT_NE(page.find("window.__mdExportTheme='dark';"), std::string::npos);
  EXPECT_EQ(dialog.proposed, std::vector<std::string>{"report.final.html"});

  dialog.answer = std::nullopt;
  EXPECT_EQ(post("/_export_html", "").body, R"({"cancelled":true,"ok":true})");  // no body: no page choices
}

TEST_F(ExportRoutes, ARenderStillAnswersWhileFiveDialogsAreOpen) {
  dialog.held = true;
  dialog.answer = std::nullopt;
  std::vector<std::future<testing::HttpReply>> exports;
  for (int i = 0; i < 5; ++i) {
    exports.push_back(std::async(std::launch::async, [this] { return post("/_export_csv", R"({"rows":[]})"); }));
  }
  // All five dialogs must be open at the same time before the page is requested, or the test would
  // not show that they leave the blocking pool free for a render.
  ASSERT_TRUE(testing::wait_until([&] { return dialog.asked() == 5; }));
  // A tab whose document changed on disk: its page is rendered again on the blocking pool.
  auto stale = testing::add_tab(server.state(), (docs / "guide.md").string());
  // The stored HTML differs from guide.md on purpose: the heading looked for below can only come
  // from a new render of the file.
  stale->html.set("<p>old</p>");
  stale->rendered = true;
  stale->html_dirty = true;
  const auto page = server.send(server.authorised("GET", "/?tab=" + std::to_string(stale->id)));
  EXPECT_EQ(page.status, 200u);
  EXPECT_NE(page.body.find("Still rendering</h1>"), std::string::npos);
  // Has to come before the get() calls, since each export replies only once its dialog returns.
  dialog.release();
  for (auto& reply : exports) EXPECT_EQ(reply.get().body, R"({"cancelled":true,"ok":true})");
}

}  // namespace
}  // namespace quelto
