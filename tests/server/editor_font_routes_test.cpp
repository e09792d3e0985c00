/*
 * Drives the settings routes for fonts, editor, line breaks and the preview over HTTP, and checks
 * their effect in later GET replies, in the stored settings and in the open tabs. The fixture
 * supplies the server with a blank tab, and the call, send and next_event helpers. Tests add
 * document tabs of their own where rendering matters, and address one by replacing the last header
 * of an authorised request with its id.
 */
#include "app_state/page_events.h"
#include "config/config_file.h"
#include "server/settings_fixture.h"

namespace quelto {
namespace {

using testing::SettingsRoutes;

// The rows build on each other: null leaves a font as it was, "" clears it, and a body with a
// repeated key changes nothing, so the last row expects the values of the row before.
TEST_F(SettingsRoutes, FontConfigChangesOnlyTheFontsSent) {
  call("POST", "/_font_config", R"({"md_font":"Serif A","md_code_font":"Mono A"})");
  const struct {
    const char* body;
    const char* md_font;
    const char* md_code_font;
  } cases[] = {
      {R"({"md_code_font":"Mono B"})", "Serif A", "Mono B"},
      {R"({"md_font":null})", "Serif A", "Mono B"},
      {R"({"md_font":""})", "", "Mono B"},
      {R"({"md_font":"X","md_font":"Y"})", "", "Mono B"},  // refused whole
  };
  for (const auto& c : cases) {
    // The reply is ignored because the last row is refused; the GET shows the effect of every row.
    send("POST", "/_font_config", c.body);
    EXPECT_EQ(call("GET", "/_font_config").dump(),
              nlohmann::json({{"md_code_font", c.md_code_font}, {"md_font", c.md_font}}).dump())
        << c.body;
  }
}

TEST_F(SettingsRoutes, EditorIsStoredAsSentAndTheFiveAreReported) {
  call("POST", "/_editor", "{}", 422);
  EXPECT_EQ(call("POST", "/_editor", R"({"editor":"vim"})").dump(), R"({"ok":true})");
  const auto answer = call("GET", "/_editor");
  EXPECT_EQ(answer["current"], "vim");
  EXPECT_EQ(answer["available"]["notepad"], true);
  // Whether these are installed depends on the machine, so only the type of the answer can be
  // checked.
  for (const char* id : {"subl", "code", "notepad++", "emeditor"}) EXPECT_TRUE(answer["available"][id].is_boolean());
}

TEST_F(SettingsRoutes, LineBreakChoiceIsKeptAndRendersOnlyDocumentTabs) {
  testing::TempDir docs;
  testing::write_file(docs.path() / "a.md", "one\ntwo\n");
  auto document_tab = testing::add_tab(server.state(), (docs.path() / "a.md").string());
  auto deleted_tab = testing::add_tab(server.state(), (docs.path() / "gone.md").string());
  // Subscribed before the change, so that the event it causes is there to be read.
  auto document_events = document_tab->page_events.subscribe();
  auto deleted_events = deleted_tab->page_events.subscribe();
  // A marker that would be lost if the tab were rendered again, although its file does not exist.
  deleted_tab->html.set("kept");

  EXPECT_EQ(call("POST", "/_linebreak", R"({"hard_soft_breaks":true})").dump(), R"({"ok":true})");
  EXPECT_NE(document_tab->html.copy().find("one<br"), std::string::npos);
  EXPECT_EQ(std::get<std::string>(document_events->try_recv()), "re-render");
  EXPECT_EQ(next_event(), "") << "the blank tab is left alone";
  EXPECT_TRUE(std::holds_alternative<page_channel::Empty>(deleted_events->try_recv()));
  EXPECT_EQ(deleted_tab->html.copy(), "kept");

  // Switching back has to render again too: the soft break between "one" and "two" loses its <br.
  call("POST", "/_linebreak", R"({"hard_soft_breaks":false})");
  EXPECT_EQ(document_tab->html.copy().find("one<br"), std::string::npos);
  const auto stored = stored_config();
  EXPECT_EQ(stored["hard_soft_breaks"], false);
  EXPECT_EQ(stored["hard_soft_breaks_set"], false);
  EXPECT_FALSE(load_config().hard_soft_breaks) << "a chosen mode survives the start-up default";
  EXPECT_EQ(call("GET", "/_linebreak").dump(), R"({"hard_soft_breaks":false})");
}

TEST_F(SettingsRoutes, PreviewHtmlIsTheStoredPageWithLocalImagesRewritten) {
  // The document need not exist, because the route answers with the HTML held by the tab.
  auto tab = testing::add_tab(server.state(), "/docs/a.md");
  tab->html.set(R"(<p><img src="pic.png"></p>)");
  auto request = server.authorised("GET", "/_preview/html?t=5");
  request.headers.back().second = std::to_string(tab->id);
  const auto html = nlohmann::json::parse(server.send(request).body)["html"].get<std::string>();
  EXPECT_NE(html.find(R"(src="/_img?src=)"), std::string::npos) << html;
  // Sent for the fixture's blank tab, not the one added above.
  EXPECT_EQ(call("GET", "/_preview/html")["html"], "") << "a blank tab not rendered yet";
  // With the stamp of the file it was rendered from, named as the document's text is read with one.
  tab->html.set("<p>x</p>", FileStamp{.mtime_ms = 1700000000123, .size = 42});
  const auto stamped = nlohmann::json::parse(server.send(request).body);
  EXPECT_EQ(stamped["mtime"], 1700000000123u);
  EXPECT_EQ(stamped["size"], 42u);
  // Without a stamp the key is left out instead of being sent as zero.
  EXPECT_FALSE(nlohmann::json::parse(server.send(server.authorised("GET", "/_preview/html")).body).contains("mtime"));
}

}  // namespace
}  // namespace quelto
