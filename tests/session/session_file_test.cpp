/*
 * Checks both directions of the session file against real files in a temp folder. Loading is fed
 * hand-written JSON and has to yield the tabs whose documents still exist, with a matching active
 * index, or no session at all. Saving starts from an AppState filled with tabs and is compared
 * with the exact text written. Further tests cover the cases where a save must leave the old file
 * alone or put it aside.
 */
#include "session/session_file.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "support/scoped_env.h"
#include "support/test_server.h"
#include "util/file_read.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct SessionFixture : ::testing::Test {
  TempDir folder;
  // Built from folder, so it has to be declared after it. The file itself does not exist until a
  // test writes it or a save creates it.
  fs::path file = folder.path() / "session.json";

  // Creates a real file, since a tab whose document is missing would be dropped on load.
  fs::path document(const std::string& name) {
    const fs::path path = folder.path() / name;
    std::ofstream(path) << "# x\n";
    return path;
  }
  // Replaces the whole file. The stream is a temporary, so it is flushed and closed at the end of
  // the statement, before any load can read it.
  void write_session(const std::string& text) { std::ofstream(file) << text; }
  // A missing file yields a marker that matches no session text, so the comparison fails with a
  // readable message.
  std::string session_text() { return read_whole_file(file).value_or("<missing>"); }
};

TEST_F(SessionFixture, RestoreDropsDeletedDocumentsAndFollowsTheActiveOne) {
  const std::string a = document("a.md").string(), b = document("b.md").string(), c = document("c.md").string();
  const std::string gone = (folder.path() / "gone.md").string();
  struct Case {
    std::string tabs;
    std::uint64_t active;
    std::vector<std::string> restored;
    std::uint64_t restored_active;
  };
  // In the first case index 2 is b; dropping the entry before it moves b to 1. In the second the
  // active entry itself goes, so 2 is limited to 1, the last of two tabs. In the array form the
  // order is path, locked, color, and the color may be left out.
  const std::vector<Case> cases = {
      // deleted documents before the active one: the same document stays active
      {fmt::format(R"([{{"path":"{}","locked":false}},{{"path":"{}","locked":true,"color":"blue"}},{{"path":"{}","locked":false,"color":null}}])", gone, a, b), 2, {a, b}, 1},
      // the active document was deleted: the old index, limited to the last tab
      {fmt::format(R"([{{"path":"{}","locked":false}},{{"path":"{}","locked":false}},{{"path":"{}","locked":false}}])", a, b, gone), 2, {a, b}, 1},
      // an active index past the end stays limited too
      {fmt::format(R"([{{"path":"{}","locked":false}},{{"path":"{}","locked":false}}])", c, a), 7, {c, a}, 1},
      // the array form of both records
      {fmt::format(R"([["{}",true,"red"],["{}",false]])", b, a), 0, {b, a}, 0},
  };
  for (const Case& each : cases) {
    // The additional key extra must be ignored and not make the file unusable.
    write_session(fmt::format(R"({{"version":1,"tabs":{},"active":{},"extra":0}})", each.tabs, each.active));
    const auto session = load_session(file);
    ASSERT_TRUE(session) << each.tabs;
    std::vector<std::string> paths;
    for (const SessionTab& tab : session->tabs) paths.push_back(tab.path.string());
    EXPECT_EQ(paths, each.restored) << each.tabs;
    EXPECT_EQ(session->active, each.restored_active) << each.tabs;
  }
  // The table compares only paths and the active index, so lock and color get a check of their
  // own.
  write_session(fmt::format(R"({{"version":1,"tabs":[{{"path":"{}","locked":true,"color":"blue"}}],"active":0}})", a));
  const auto session = load_session(file);
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->tabs[0].locked);
  EXPECT_EQ(session->tabs[0].color, "blue");
}

TEST_F(SessionFixture, NothingUsableMeansNoSession) {
  const std::string a = document("a.md").string();
  const std::string gone = (folder.path() / "gone.md").string();
  // The reasons in order: another version, an empty tab list, a list whose only document is gone,
  // a tab without locked, the version key given twice, and text that breaks off. Where a reason
  // does not concern the document, a.md exists, so that the refusal cannot come from a missing
  // file.
  const std::vector<std::string> files = {
      fmt::format(R"({{"version":2,"tabs":[{{"path":"{}","locked":false}}],"active":0}})", a),
      R"({"version":1,"tabs":[],"active":0})",
      fmt::format(R"({{"version":1,"tabs":[{{"path":"{}","locked":false}}],"active":0}})", gone),
      fmt::format(R"({{"version":1,"tabs":[{{"path":"{}"}}],"active":0}})", a),
      fmt::format(R"({{"version":1,"version":1,"tabs":[{{"path":"{}","locked":false}}],"active":0}})", a),
      "{\"version\":1,",
  };
  for (const std::string& text : files) {
    write_session(text);
    EXPECT_FALSE(load_session(file)) << text;
  }
  // Having no file at all gives the same result as an unusable one.
  fs::remove(file);
  EXPECT_FALSE(load_session(file));
}

TEST_F(SessionFixture, ForeignVersionIsNamedInTheLog) {
  write_session(fmt::format(R"({{"version":2,"tabs":[{{"path":"{}","locked":false}}],"active":0}})",
                            document("a.md").string()));
  ::testing::internal::CaptureStderr();
  // Runs while stderr is captured. The whole captured text is compared afterwards, so a second log
  // line would fail the test too.
  EXPECT_FALSE(load_session(file));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[session] 会话档版本 2 不符，按空会话处理\n");
}

TEST_F(SessionFixture, SaveKeepsFileTabsWithLockAndColourAndMovesTheActiveIndex) {
  AppState state(std::string(64, 'a'), WindowFlags{.tabs_enabled = true});
  const fs::path a = document("a.md"), b = document("b.md");
  testing::add_tab(state, a.string())->locked = true;
  testing::add_tab(state);  // blank
  auto colored = testing::add_tab(state, b.string());
  colored->color = 2;
  testing::add_tab(state, folder.path().string());  // a folder

  // The tabs are a, blank, b and a folder, so index 2 is b. Only a and b are saved, which puts b
  // at index 1 in the file.
  state.active_index = 2;
  save_session(state, file);
  EXPECT_EQ(session_text(), fmt::format(R"({{"version":1,"tabs":[{{"path":"{}","locked":true,"color":null}},)"
                                        R"({{"path":"{}","locked":false,"color":"blue"}}],"active":1}})",
                                        a.string(), b.string()));
  state.active_index = 1;  // the blank tab: the last saved tab becomes active
  save_session(state, file);
  EXPECT_TRUE(session_text().ends_with(R"("active":1})"));

  AppState tabs_off(std::string(64, 'a'), WindowFlags{.tabs_enabled = false});
  testing::add_tab(tabs_off, a.string());
  // Removes the file of the earlier saves, so that finding one afterwards could only mean that the
  // save with tabs off wrote it.
  fs::remove(file);
  save_session(tabs_off, file);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SessionFixture, TabsWithoutADocumentLeaveTheLastSessionInPlace) {
  AppState state(std::string(64, 'a'), WindowFlags{.tabs_enabled = true});
  const fs::path a = document("a.md");
  auto shown = testing::add_tab(state, a.string());
  save_session(state, file);
  const std::string kept = session_text();
  // The last document closed: a new-tab page takes its place.
  testing::add_tab(state);
  // Erases by pointer, so only this very tab goes. The list is changed directly, which is why
  // active_index is set by hand on the next line.
  state.tabs.write([&](TabList& tabs) { std::erase(tabs, shown); });
  state.active_index = 0;
  save_session(state, file);
  // With only a new-tab page left there is no document to save, and the old text must stay byte
  // for byte instead of giving way to an empty list.
  EXPECT_EQ(session_text(), kept);
  ASSERT_TRUE(load_session(file));
  EXPECT_EQ(load_session(file)->tabs.front().path, a);
}

TEST_F(SessionFixture, ATabWhosePathIsNotUtf8IsLeftOutWithALogLine) {
  // The byte 0xff cannot occur in UTF-8. The escape ends before the dot, which is no hex digit.
  const fs::path odd = document("odd-\xff.md");
  const fs::path a = document("a.md");
  AppState state(std::string(64, 'a'), WindowFlags{.tabs_enabled = true});
  testing::add_tab(state, odd.string());
  testing::add_tab(state, a.string());
  ::testing::internal::CaptureStderr();
  save_session(state, file);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[session] "), std::string::npos);
  // One path that cannot be written costs only its own tab; the other is saved as usual.
  EXPECT_EQ(session_text(), fmt::format(R"({{"version":1,"tabs":[{{"path":"{}","locked":false,"color":null}}],"active":0}})",
                                        a.string()));
}

TEST_F(SessionFixture, ACorruptSessionIsKeptAsideBeforeItIsReplaced) {
  // Not valid JSON, so the save finds an existing file that it cannot read as a session.
  write_session("{broken");
  AppState state(std::string(64, 'a'), WindowFlags{.tabs_enabled = true});
  testing::add_tab(state, document("a.md").string());
  save_session(state, file);
  EXPECT_TRUE(load_session(file));
  int kept = 0;
  // The name continues after corrupt- with a part the test does not know, so the folder is
  // searched by prefix. Exactly one copy may be there.
  for (const auto& entry : fs::directory_iterator(folder.path()))
    if (entry.path().filename().string().starts_with("session.json.corrupt-")) ++kept;
  EXPECT_EQ(kept, 1);
}

}  // namespace
}  // namespace quelto
