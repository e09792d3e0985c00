/*
 * Drives the /_position route through the fixture's server and checks what lands in the library
 * file. A tab posts a reading position and reads it back with GET; after posts that set "flush",
 * the "positions" object on disk is inspected as well. The tests share one setup, a tab opened on
 * Guide.md, whose path the route uses when a report names none.
 */
#include "library/library_file.h"
#include "library/library_positions.h"
#include "server/settings_fixture.h"

namespace quelto {
namespace {

class PositionRoutes : public testing::SettingsRoutes {
 protected:
  PositionRoutes() {
    std::filesystem::create_directories(docs);
    document_tab = testing::add_tab(server.state(), (docs / "Guide.md").string());
  }
  nlohmann::json from_tab(const std::shared_ptr<TabState>& tab, const std::string& method,
                          std::optional<std::string> body = {}, unsigned status = 200) {
    auto request = server.authorised(method, "/_position");
    // The id replaces the value of the last header, so this works only while authorised() adds the
    // tab header last.
    request.headers.back().second = std::to_string(tab->id);
    if (body) request.header("content-type", "application/json").body = std::move(body);
    const auto reply = server.send(request);
    EXPECT_EQ(reply.status, status) << reply.body;
    // A refusal may be plain text, so parsing must not throw: such a body gives a discarded value
    // instead.
    return nlohmann::json::parse(reply.body, nullptr, false);
  }
  nlohmann::json stored_positions() const {
    return nlohmann::json::parse(testing::read_file(library_path()))["positions"];
  }

  testing::TempDir temp;
  // Built from temp.path(), so temp has to stay declared above it: members are initialised in
  // declaration order.
  std::filesystem::path docs = temp.path() / "Docs";
  std::shared_ptr<TabState> document_tab;
};

TEST_F(PositionRoutes, RoundTripUnderTheTabsDocumentWhateverTheLetterCase) {
  EXPECT_TRUE(from_tab(document_tab, "GET").is_null()) << "never reported";
  // This differs from the tab's Docs/Guide.md in letter case alone, so a GET from the tab must
  // still find it.
  const auto spelled = (temp.path() / "DOCS" / "guide.MD").string();
  EXPECT_EQ(from_tab(document_tab, "POST",
                     nlohmann::json{{"path", spelled}, {"y", 120.5}, {"ratio", 0.25}, {"flush", true}}.dump())
                .dump(),
            R"({"ok":true})");
  EXPECT_EQ(from_tab(document_tab, "GET").dump(), R"({"ratio":0.25,"y":120.5})");
  EXPECT_TRUE(stored_positions().contains(spelled)) << "the first report's spelling is the key";

  // Without a path the tab's own document is meant; its key keeps the first spelling.
  from_tab(document_tab, "POST", R"({"y":-3,"ratio":0,"path":null,"flush":true})");
  // The integers come back as 0.0 and -3.0: positions are held as floating point, and a negative y
  // is kept.
  EXPECT_EQ(from_tab(document_tab, "GET").dump(), R"({"ratio":0.0,"y":-3.0})");
  EXPECT_EQ(stored_positions().size(), 1u);
  EXPECT_TRUE(call("GET", "/_position").is_null()) << "a blank tab has no document";
}

TEST_F(PositionRoutes, MalformedReportsChangeNothing) {
  // One fault each: y as text, no y, a numeric flush, y twice, a numeric path.
  for (const char* body : {R"({"y":"1","ratio":0})", R"({"ratio":0})", R"({"y":1,"ratio":0,"flush":1})",
                           R"({"y":1,"y":2,"ratio":0})", R"({"y":1,"ratio":0,"path":7})"}) {
    from_tab(document_tab, "POST", body, 422);
  }
  EXPECT_TRUE(from_tab(document_tab, "GET").is_null());
  EXPECT_FALSE(std::filesystem::exists(library_path()));
}

TEST_F(PositionRoutes, AFailedSaveIsReportedAndTheReportKept) {
  std::filesystem::create_directories(library_path());  // a folder where the file should be
  const auto answer = from_tab(document_tab, "POST", R"({"y":5,"ratio":0.5,"flush":true})", 500);
  EXPECT_EQ(answer["ok"], false);
  EXPECT_TRUE(answer["error"].is_string());
  // The failed write leaves the position in memory, where this GET finds it.
  EXPECT_EQ(from_tab(document_tab, "GET").dump(), R"({"ratio":0.5,"y":5.0})");
}

TEST_F(PositionRoutes, TheOldestEntryOnDiskGivesWayToANewDocument) {
  nlohmann::json positions = nlohmann::json::object();
  for (std::size_t i = 0; i < kPositionLimit; ++i) {
    // updated_at rises with i, so /old/0 with 100 is the oldest. The new document makes one entry
    // too many, and that one has to go.
    positions["/old/" + std::to_string(i)] = {{"y", 1}, {"ratio", 0}, {"updated_at", 100 + i}};
  }
  testing::write_file(library_path(), nlohmann::json{{"positions", positions}}.dump());
  from_tab(document_tab, "GET");  // takes the file in
  from_tab(document_tab, "POST", R"({"y":1,"ratio":0.5,"flush":true})");
  const auto stored = stored_positions();
  EXPECT_EQ(stored.size(), kPositionLimit);
  EXPECT_FALSE(stored.contains("/old/0"));
  EXPECT_TRUE(stored.contains((docs / "Guide.md").string()));
}

}  // namespace
}  // namespace quelto
