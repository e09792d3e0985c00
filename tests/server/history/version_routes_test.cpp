/*
 * Drives the version history over HTTP against a test server and checks the answers, the stored
 * versions and the bytes left on disk. Most tests write the document straight to disk, post a
 * checkpoint to record it, and read the list back, which comes newest first. A restore goes the
 * other way: it puts a recorded text back on disk and adds versions of its own. The last test
 * leaves the server out and calls the job functions with a default-constructed store.
 */
#include "server/history/version_routes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "server/history/version_jobs.h"
#include "support/scoped_env.h"
#include "support/test_server.h"
#include "support/version_history.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// The routes over the process's store, from a tab showing a document of a temporary folder.
class VersionRoutes : public ::testing::Test {
 protected:
  nlohmann::json call(const std::string& method, const std::string& target, const std::string& body = "",
                      std::uint64_t tab_id = 0, unsigned status = 200) {
    auto request = server.authorised(method, target);
    // Overwrites whichever header authorised() put last, so that must remain the tab header. A
    // tab_id of 0 stands for the document's tab.
    request.headers.back().second = std::to_string(tab_id ? tab_id : tab->id);
    if (!body.empty()) request.header("content-type", "application/json").body = body;
    const auto reply = server.send(request);
    EXPECT_EQ(reply.status, status) << target << " " << reply.body;
    // With exceptions off, a reply that is not JSON becomes a discarded value, so the status check
    // above still reports the raw body.
    return nlohmann::json::parse(reply.body, nullptr, false);
  }
  nlohmann::json versions() { return call("GET", "/_versions/list")["versions"]; }
  // The list must not be empty here, since back() of an empty array is undefined: record a
  // checkpoint first.
  std::int64_t oldest_id() { return versions().back()["id"]; }
  nlohmann::json restore(std::int64_t id) { return call("POST", "/_versions/restore", R"({"id":)" + std::to_string(id) + "}"); }

  // Members are built in this order and destroyed in reverse: the folders are in place before the
  // server starts and outlast it, and the tab needs both the server and the document path.
  testing::TempUserFolders folders;
  testing::TempDir temp;
  fs::path document = temp.path() / "doc.md";
  testing::TestServer server{1};
  std::shared_ptr<TabState> tab = testing::add_tab(server.state(), document.string());
};

TEST_F(VersionRoutes, ListCheckpointAndContentAnswerAsThePageExpects) {
  // Object keys are dumped in alphabetical order, so whole answers can be compared as strings.
  EXPECT_EQ(call("GET", "/_versions/list", "", 1).dump(), R"({"ok":true,"versions":[]})") << "a blank tab";
  EXPECT_EQ(call("GET", "/_versions/list").dump(), R"({"ok":true,"versions":[]})") << "no file yet";
  write_file(document, "one\ntwo\n");
  EXPECT_EQ(call("POST", "/_versions/checkpoint", "{}").dump(), R"({"ok":true})");
  EXPECT_EQ(call("POST", "/_versions/checkpoint").dump(), R"({"ok":true})") << "unchanged: nothing more";
  const auto listed = versions();
  ASSERT_EQ(listed.size(), 1u);
  // The first version counts against nothing, so its two lines are two added and none removed.
  // Epoch and id differ from run to run, hence the pattern.
  EXPECT_TRUE(std::regex_match(listed[0].dump(), std::regex(R"(\{"added":2,"epoch":\d+,"hidden":false,"id":\d+,)"
                                                            R"("note":null,"removed":0,"src":"quelto-edit-open"\})")))
      << listed[0].dump();

  const std::string id = std::to_string(oldest_id());
  EXPECT_EQ(call("POST", "/_versions/content", R"({"id":)" + id + "}").dump(), R"({"ok":true,"text":"one\ntwo\n"})");
  // A well-formed id that names no version is a normal answer with ok false; an id of the wrong
  // type, as below, is refused with 422.
  EXPECT_EQ(call("POST", "/_versions/content", R"({"id":-3})").dump(), R"({"error":"版本不存在","ok":false})");
  call("POST", "/_versions/content", R"({"id":"12"})", 0, 422);

  write_file(document, "caf\xe9\n");  // Latin-1 bytes: kept exactly, answered with a replacement
  call("POST", "/_versions/checkpoint");
  const auto newest = versions()[0];
  // Line counts are null for these bytes, which are not valid UTF-8, and not zero, which would
  // mean that nothing changed.
  EXPECT_TRUE(newest["added"].is_null() && newest["removed"].is_null());
  EXPECT_EQ(call("POST", "/_versions/content", R"({"id":)" + newest["id"].dump() + "}")["text"], "caf\xef\xbf\xbd\n");

  write_file(document, "\xC4\xE3\xBA\xC3\n");  // a GBK document's bytes: answered as the document reads
  call("POST", "/_versions/checkpoint");
  EXPECT_EQ(call("POST", "/_versions/content", R"({"id":)" + versions()[0]["id"].dump() + "}")["text"], "\u4F60\u597D\n");
}

TEST_F(VersionRoutes, TheListComesInPagesThatJoinIntoTheWholeList) {
  for (int n = 0; n < 5; ++n) {
    // Each draft needs a text of its own, because a checkpoint of an unchanged file records
    // nothing.
    write_file(document, "draft " + std::to_string(n) + "\n");
    call("POST", "/_versions/checkpoint");
  }
  const auto whole = versions();
  ASSERT_EQ(whole.size(), 5u);
  nlohmann::json joined = nlohmann::json::array();
  std::string target = "/_versions/list?limit=2";
  std::vector<bool> more;
  for (;;) {
    const auto page = call("GET", target);
    ASSERT_TRUE(page["ok"].get<bool>()) << page.dump();
    for (const auto& row : page["versions"]) joined.push_back(row);
    // Noted before the loop may end, so that the last page's false is kept too: five rows by twos
    // come as 2, 2 and 1, giving true, true, false.
    more.push_back(page["more"]);
    if (!page["more"]) break;
    // The last row's id is the cursor, and the row itself is left out of the next page; otherwise
    // it would be joined twice.
    target = "/_versions/list?limit=2&before=" + page["versions"].back()["id"].dump();
  }
  EXPECT_EQ(joined, whole) << "versions recorded in the same second are told apart by their id";
  EXPECT_EQ(more, (std::vector<bool>{true, true, false}));

  // Without a usable limit the whole list answers, as it always has.
  for (const std::string query : {"", "?limit=0", "?limit=x", "?before=3"}) {
    const auto answer = call("GET", "/_versions/list" + query);
    EXPECT_EQ(answer["versions"], whole) << query;
    EXPECT_FALSE(answer.contains("more")) << query;
  }
  EXPECT_EQ(call("GET", "/_versions/list?limit=3&before=987654321").dump(),
            R"({"more":false,"ok":true,"versions":[]})")
      << "after a version that does not exist";
}

TEST_F(VersionRoutes, NotesAndHiddenMarksAreSetAndCleared) {
  write_file(document, "text\n");
  call("POST", "/_versions/checkpoint");
  const std::string id = std::to_string(oldest_id());
  EXPECT_EQ(call("POST", "/_versions/note", R"({"id":)" + id + R"(,"note":" draft "})").dump(), R"({"ok":true})");
  EXPECT_EQ(versions()[0]["note"], " draft ");
  call("POST", "/_versions/note", R"({"id":)" + id + R"(,"note":""})");
  EXPECT_TRUE(versions()[0]["note"].is_null()) << "the empty note clears it";
  // A missing note is refused rather than read as an empty one, so a note cannot be cleared by
  // leaving the field out.
  call("POST", "/_versions/note", R"({"id":)" + id + "}", 0, 422);

  EXPECT_EQ(call("POST", "/_versions/hide", R"({"id":)" + id + R"(,"hidden":true})").dump(), R"({"ok":true})");
  EXPECT_EQ(versions()[0]["hidden"], true);
  call("POST", "/_versions/hide", R"({"id":)" + id + R"(,"hidden":false})");
  EXPECT_EQ(versions()[0]["hidden"], false);
  // Hiding an unknown version still answers ok, unlike reading or restoring one.
  EXPECT_EQ(call("POST", "/_versions/hide", R"({"id":987654321,"hidden":true})").dump(), R"({"ok":true})");
  // The mark must be a JSON boolean; the number 1 is not taken for true.
  call("POST", "/_versions/hide", R"({"id":4,"hidden":1})", 0, 422);
}

TEST_F(VersionRoutes, RestoreKeepsAnUnrecordedEditFirstAndRecordsTheRestoredContent) {
  write_file(document, "first\n");
  call("POST", "/_versions/checkpoint");
  const auto first = oldest_id();
  write_file(document, "second\nedit\n");  // changed outside, never recorded

  EXPECT_EQ(restore(first).dump(), R"({"ok":true})");
  EXPECT_EQ(read_file(document), "first\n");
  // The tags come oldest first, the reverse of the list: the checkpoint, the outside edit saved
  // before it is overwritten, then the restored text.
  EXPECT_EQ(testing::stored_tags(document),
            (std::vector<std::string>{"quelto-edit-open", "quelto-restore-safety", "quelto-restore"}));
  auto listed = versions();
  // Row 1 is the safety copy: going from "first" to "second, edit" adds two lines and removes one.
  // Row 0, the restore, goes back and has the counts the other way round.
  EXPECT_EQ(listed[1]["added"], 2);
  EXPECT_EQ(listed[1]["removed"], 1);
  EXPECT_EQ(listed[0]["added"], 1);
  EXPECT_EQ(listed[0]["removed"], 2);

  // The newest version restored again: no safety copy, the same bytes, counts of nothing.
  EXPECT_EQ(restore(listed[0]["id"]).dump(), R"({"ok":true})");
  listed = versions();
  // A restore is recorded even when the text stays the same, where a checkpoint would add nothing:
  // three versions become four.
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0]["src"], "quelto-restore");
  EXPECT_EQ(listed[0]["added"], 0);
  EXPECT_EQ(listed[0]["removed"], 0);

  EXPECT_EQ(restore(123456789).dump(), R"({"error":"未找到指定历史版本","ok":false})");
}

TEST_F(VersionRoutes, RestoreRecreatesADeletedDocumentUnderItsOwnKey) {
  write_file(document, "kept\n");
  call("POST", "/_versions/checkpoint");
  // Taken while the file exists, as the list is empty once it is gone.
  const auto id = oldest_id();
  fs::remove(document);
  EXPECT_EQ(versions().size(), 0u) << "a missing document has no key to list";
  EXPECT_EQ(restore(id).dump(), R"({"ok":true})");
  EXPECT_EQ(read_file(document), "kept\n");
  // Both versions are found under the one path, so the restore joined the old history instead of
  // starting another. There is no safety copy, as there was no current text to keep.
  EXPECT_EQ(testing::stored_tags(document), (std::vector<std::string>{"quelto-edit-open", "quelto-restore"}));
}

TEST_F(VersionRoutes, RestoreStopsBeforeWritingWhenTheCurrentFileCannotBeRead) {
  write_file(document, "kept\n");
  call("POST", "/_versions/checkpoint");
  const auto id = oldest_id();
  fs::remove(document);
  // A directory in the document's place makes the read fail without relying on permissions. The
  // current content then cannot be kept, so the restore has to give up before it replaces
  // anything.
  fs::create_directory(document);
  EXPECT_EQ(restore(id).dump(), R"({"error":"读取当前文件失败：Is a directory","ok":false})");
  EXPECT_TRUE(fs::is_directory(document));
}

TEST_F(VersionRoutes, RestoreLeavesAReadOnlyDocumentAsItIs) {
  write_file(document, "first\n");
  call("POST", "/_versions/checkpoint");
  const auto id = oldest_id();
  write_file(document, "second\n");
  fs::permissions(document, fs::perms(0444));
  EXPECT_EQ(restore(id).dump(), R"({"error":"写入文件失败：文件只读","ok":false})");
  // The newer text on disk is what must survive; a restore that went through would have left
  // "first" here.
  EXPECT_EQ(read_file(document), "second\n");
}

TEST(VersionJobs, HistoryOffAnswersAsAnEmptyHistory) {
  testing::TempDir temp;
  const auto document = temp.path() / "doc.md";
  write_file(document, "x\n");
  // Without a database, reading gives empty results and a checkpoint returns quietly, while notes,
  // hiding and restoring report an error.
  VersionStore off;
  EXPECT_TRUE(version_list_job(off, document).rows.empty());
  checkpoint_job(off, document);
  EXPECT_FALSE(version_content_job(off, 1));
  EXPECT_EQ(version_note_job(off, 1, "n").error(), kHistoryOff);
  EXPECT_EQ(version_hide_job(off, 1, true).error(), kHistoryOff);
  EXPECT_EQ(history_restore_job(off, document, 1).error(), "历史数据库不可用，无法还原");
  // The path is resolved before the store is looked at, so a missing folder is reported even
  // though the history is off as well.
  EXPECT_EQ(history_restore_job(off, temp.path() / "missing" / "doc.md", 1).error(),
            "无法解析文件路径：No such file or directory");
}

}  // namespace
}  // namespace quelto
