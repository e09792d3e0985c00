/*
 * Checks over HTTP how favourites, the history and the session list change, and what of that
 * reaches library.json and the open tabs. Requests go out as the document's tab, whose event
 * receiver is subscribed before the first of them and catches the notice that follows a change.
 * Tests that need a certain history write the library file themselves and read the outcome through
 * GET /_library. Their times are set around the start of the local day, so that the day boundary
 * itself is tried.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "library/library_file.h"
#include "library/library_store.h"
#include "library/local_day.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

using testing::read_file;
using testing::write_file;

// The folder and file names have capitals so that a test can name the same document in another
// letter case.
class LibraryRoutes : public ::testing::Test {
 protected:
  LibraryRoutes() {
    std::filesystem::create_directories(docs);
    write_file(docs / "Doc.md", "# doc");
    document_tab = testing::add_tab(server.state(), (docs / "Doc.md").string());
    // Subscribed before any request is sent, so no notice of a test is missed.
    page = document_tab->page_events.subscribe();
  }

  // A request from the document's tab (tab 1 is blank).
  nlohmann::json call(const std::string& method, const std::string& target, std::optional<std::string> body = {},
                      unsigned status = 200) {
    auto request = server.authorised(method, target);
    request.headers.back().second = std::to_string(document_tab->id);
    // Without a value neither a body nor a content type is sent, which is how a page toggles its
    // own document.
    if (body) request.header("content-type", "application/json").body = std::move(body);
    const auto reply = server.send(request);
    EXPECT_EQ(reply.status, status) << target << " " << reply.body;
    return nlohmann::json::parse(reply.body, nullptr, false);
  }
  // Whether "library-changed" went to the tabs since the last look (the document tab's page listens).
  bool tabs_told() {
    bool told = false;
    // Empties the queue, so the next look sees later notices only. Other messages are dropped, and
    // the loop ends at the first result that holds no string.
    for (auto message = page->try_recv(); std::holds_alternative<std::string>(message); message = page->try_recv())
      told = told || std::get<std::string>(message) == "library-changed";
    return told;
  }

  // The folders come before the server, so they are set up first and removed after it has stopped.
  testing::TempUserFolders folders;
  testing::TempDir temp;
  std::filesystem::path docs = temp.path() / "Docs";
  testing::TestServer server{1};
  std::shared_ptr<TabState> document_tab;
  std::unique_ptr<PageEventReceiver> page;
};

TEST_F(LibraryRoutes, ABlankTabHasNoDocumentAndNoFlags) {
  // Sent without call(), which would put the document's tab in the header in place of the blank
  // tab 1.
  const auto reply = server.send(server.authorised("GET", "/_library"));
  EXPECT_EQ(reply.body,
            R"({"current_path":"","favorites":[],"history":[],"is_dir_favorite":false,"is_favorite":false,"session":[]})");
}

TEST_F(LibraryRoutes, FavouriteTogglesOfTheDocumentAndItsFolder) {
  // No path means the tab's own document. is_current is still false here: it turns true below,
  // where the request names a path that matches the document.
  EXPECT_EQ(call("POST", "/_favorite").dump(), R"({"is_current":false,"is_favorite":true,"ok":true})");
  EXPECT_TRUE(tabs_told());
  // With kind "dir" and no path, the folder holding the document is toggled.
  EXPECT_EQ(call("POST", "/_favorite", R"({"kind":"dir"})")["is_favorite"], true);
  EXPECT_TRUE(tabs_told());
  auto library = call("GET", "/_library");
  EXPECT_EQ(library["current_path"], (docs / "Doc.md").string());
  EXPECT_EQ(library["is_favorite"], true);
  EXPECT_EQ(library["is_dir_favorite"], true);
  ASSERT_EQ(library["favorites"].size(), 2u);
  EXPECT_EQ(library["favorites"][1]["kind"], "dir");
  EXPECT_EQ(library["favorites"][1]["exists"], true);
  EXPECT_EQ(library["favorites"][1]["path"], docs.string());
  EXPECT_FALSE(tabs_told()) << "reading tells nobody";

  // Toggling the document again, named in another letter case from a file row, says it is the current one.
  const auto other_case = (temp.path() / "DOCS" / "doc.md").string();
  EXPECT_EQ(call("POST", "/_favorite", nlohmann::json{{"path", other_case}, {"kind", "file"}}.dump()).dump(),
            R"({"is_current":true,"is_favorite":false,"ok":true})");
  // A path alone removes it of either kind, and the tabs hear of it even when there was none.
  EXPECT_EQ(call("POST", "/_favorite", nlohmann::json{{"path", docs.string()}}.dump()).dump(),
            R"({"is_current":false,"is_favorite":false,"ok":true})");
  EXPECT_TRUE(tabs_told());
  EXPECT_EQ(call("GET", "/_library")["favorites"].size(), 0u);
  call("POST", "/_favorite", R"({"path":"/never"})");
  EXPECT_TRUE(tabs_told());
  // JSON of the wrong shape is refused; anything that is not JSON counts as no body.
  call("POST", "/_favorite", R"({"path":5})", 422);
  // Treated as an empty request, this toggles the tab's document, which was taken off above, so it
  // becomes a favourite again.
  EXPECT_EQ(call("POST", "/_favorite", "not json")["is_favorite"], true);
}

TEST_F(LibraryRoutes, HistoryRemovalByDayAndWhole) {
  const auto today = local_day_bounds(local_date_string(now_unix_secs()));
  ASSERT_TRUE(today);
  // The last second of the day before, which gives yesterday's date.
  const auto yesterday = local_date_string(today->start - 1);
  // The first two entries name one file in different letter case on different days, so the removal
  // must match the path without regard to case and still tell the days apart.
  write_file(library_path(), nlohmann::json{{"history",
                                             {{{"path", "/p.md"}, {"last_open", today->start + 5}},
                                              {{"path", "/P.md"}, {"last_open", today->start - 5}},
                                              {{"path", "/q.md"}, {"last_open", today->start - 6}}}}}
                                 .dump());
  EXPECT_EQ(call("POST", "/_history/remove", nlohmann::json{{"path", "/p.md"}, {"day", yesterday}}.dump()).dump(),
            R"({"ok":true,"removed":true})");
  EXPECT_TRUE(tabs_told());
  auto history = call("GET", "/_library")["history"];
  ASSERT_EQ(history.size(), 2u);
  // Yesterday's "/P.md" went although the request said "/p.md"; today's entry and "/q.md" stay.
  EXPECT_EQ(history[0]["last_open"], today->start + 5);
  EXPECT_EQ(history[0]["exists"], false);

  // Without a day the path alone decides, and this takes the remaining "/p.md" entry.
  EXPECT_EQ(call("POST", "/_history/remove", R"({"path":"/P.MD"})")["removed"], true);
  EXPECT_EQ(call("POST", "/_history/remove", R"({"path":"/P.MD"})")["removed"], false);
  // This one look covers both requests, so it shows that at least one of them gave notice, not
  // which.
  EXPECT_TRUE(tabs_told());
  // A day without a path is refused here, and a refused request tells the tabs nothing; clearing a
  // whole day has its own route.
  call("POST", "/_history/remove", R"({"day":"2026-01-01"})", 422);
  EXPECT_FALSE(tabs_told());
  EXPECT_EQ(call("GET", "/_library")["history"].size(), 1u);
}

TEST_F(LibraryRoutes, ClearingADayTakesItsHistoryAndSession) {
  const auto today = local_day_bounds(local_date_string(now_unix_secs()));
  ASSERT_TRUE(today);
  write_file(library_path(), nlohmann::json{{"history",
                                             {{{"path", "/today.md"}, {"last_open", today->start}},
                                              {{"path", "/before.md"}, {"last_open", today->start - 1}}}}}
                                 .dump());
  // Fills the session list as well; adding the tab in the fixture leaves both lists empty.
  record_open(docs / "Doc.md");
  EXPECT_EQ(call("GET", "/_library")["session"].size(), 1u);
  // "/today.md" at the very first second of the day goes along with the document just opened,
  // which makes two. "/before.md", one second earlier, stays.
  EXPECT_EQ(call("POST", "/_history/clear", nlohmann::json{{"day", local_date_string(today->start)}}.dump()).dump(),
            R"({"ok":true,"removed":2})");
  const auto library = call("GET", "/_library");
  EXPECT_EQ(library["session"].size(), 0u);
  ASSERT_EQ(library["history"].size(), 1u);
  EXPECT_EQ(library["history"][0]["path"], "/before.md");

  const std::string before = read_file(library_path());
  // Month 13 is no day, yet the answer is ok with nothing removed. The tabs are told all the same,
  // while the file keeps its exact bytes.
  EXPECT_EQ(call("POST", "/_history/clear", R"({"day":"2026-13-01"})").dump(), R"({"ok":true,"removed":0})");
  EXPECT_TRUE(tabs_told());
  EXPECT_EQ(read_file(library_path()), before);
}

TEST_F(LibraryRoutes, AFailedSaveIsAnErrorNotSuccess) {
  std::filesystem::create_directories(library_path());  // cannot be read, so it must not be written
  const auto reply = call("POST", "/_favorite", std::nullopt, 500);
  EXPECT_EQ(reply["ok"], false);
  // Only the beginning is compared, as the rest depends on the error met while reading.
  EXPECT_TRUE(reply["error"].get<std::string>().starts_with("library.json could not be read: "));
  // The notice belongs to a change that was saved, so tabs are not sent to reload a library that
  // stayed as it was.
  EXPECT_FALSE(tabs_told());
}

}  // namespace
}  // namespace quelto
