#include <unistd.h>

#include <gtest/gtest.h>

#include "app_state/tab_queries.h"
#include "live_session/live_state.h"
#include "server/editor_api/editor_api_fixture.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::EditorApiRoutes;
using testing::write_file;

class LiveRoutes : public EditorApiRoutes {
 protected:
  LiveRoutes() { write_file(document, "# On disk\n"); }

  static std::string next(PageEventReceiver& events) {
    auto received = events.try_recv();
    auto* text = std::get_if<std::string>(&received);
    return text ? *text : "";
  }
  std::string push(const std::string& path, const std::string& content, unsigned status = 200) {
    return call("POST", "/_live/push", R"({"path":)" + json_text(path) + R"(,"content":)" + json_text(content) + "}",
                status)
        .dump();
  }
  bool has_session(const TabState& shown) const {
    return shown.live.read([](const std::shared_ptr<LiveState>& live) { return live != nullptr; });
  }

  std::shared_ptr<TabState> active = current_tab(server.state());  // the blank tab
  std::unique_ptr<PageEventReceiver> document_events = tab->page_events.subscribe();
  std::unique_ptr<PageEventReceiver> active_events = active->page_events.subscribe();
};

TEST_F(LiveRoutes, PushShowsTheTextOnceAndContentAnswersIt) {
  EXPECT_EQ(push(document.string(), "# Pushed\n"), R"({"ok":true})");
  EXPECT_NE(tab->html.copy().find("Pushed"), std::string::npos);
  EXPECT_EQ(next(*document_events), "live-push");
  EXPECT_EQ(call("GET", "/_edit/content").dump(),
            nlohmann::json({{"content", "# Pushed\n"}, {"live", true}, {"path", document.string()}}).dump());

  tab->html.set("untouched");
  EXPECT_EQ(push(document.string(), "# Pushed\n"), R"({"ok":true,"unchanged":true})");
  EXPECT_EQ(tab->html.copy(), "untouched") << "the same text again renders nothing";
  EXPECT_EQ(next(*document_events), "");

  // Another spelling of the same file ends the session.
  const fs::path spelled = temp.path() / "." / "doc.md";
  EXPECT_EQ(call("POST", "/_live/detach", R"({"path":)" + json_text(spelled.string()) + "}").dump(), R"({"ok":true})");
  EXPECT_FALSE(has_session(*tab));
  EXPECT_EQ(call("GET", "/_edit/content")["content"], "# On disk\n");
}

TEST_F(LiveRoutes, APushForADocumentNoTabShowsEndsTheActiveTabsSession) {
  active->live.write([](std::shared_ptr<LiveState>& live) { live = std::make_shared<LiveState>("/x.md", "text"); });
  EXPECT_EQ(push((temp.path() / "other.md").string(), "x", 409), R"({"error":"path mismatch","ok":false})");
  EXPECT_FALSE(has_session(*active));
  EXPECT_EQ(call("POST", "/_live/cursor", R"({"path":"/nowhere.md","line":3})", 409).dump(),
            R"({"error":"path mismatch","ok":false})");
}

TEST_F(LiveRoutes, CursorNavAndSelectReachTheirTabs) {
  call("POST", "/_live/cursor", R"({"path":)" + json_text(document.string()) + R"(,"line":0})");
  EXPECT_EQ(next(*document_events), "live-cursor:1");
  call("POST", "/_live/cursor", R"({"path":)" + json_text(document.string()) + R"(,"line":42})");
  EXPECT_EQ(next(*document_events), "live-cursor:42");

  call("POST", "/_live/nav", R"({"line":0})");
  EXPECT_EQ(next(*active_events), "live-nav:1");

  const std::string long_text(8001, 'a');
  call("POST", "/_live/select", R"({"line_start":0,"line_end":0,"text":")" + long_text + R"("})");
  EXPECT_EQ(next(*active_events), R"(live-select:{"a":1,"b":0,"t":null})");
  const std::string cjk = [] {
    std::string text;
    for (int i = 0; i < 8000; ++i) text += "\xE6\x96\x87";
    return text;
  }();
  call("POST", "/_live/select", R"({"line_start":2,"line_end":5,"text":")" + cjk + R"("})");
  EXPECT_EQ(next(*active_events), R"(live-select:{"a":2,"b":5,"t":")" + cjk + R"("})") << "8000 characters are sent";
  call("POST", "/_live/select", R"({"line_start":"2","line_end":5})", 422);
}

TEST_F(LiveRoutes, PingListsTheDocumentsAndTheActiveOne) {
  EXPECT_EQ(call("GET", "/_live/ping").dump(), nlohmann::json({{"files", {document.string()}},
                                                                {"ok", true},
                                                                {"path", ""},
                                                                {"pid", ::getpid()},
                                                                {"version", "0.0.0"}})
                                                   .dump());
}

struct LiveRecordingProxy : EventLoopProxy {
  bool post(UserEvent event) override {
    if (auto* activate = std::get_if<user_events::ActivateTabRemote>(&event)) activated.push_back(activate->tab);
    return true;
  }
  std::vector<std::uint64_t> activated;
};

TEST(LiveActivation, ABackgroundTabComesForwardInTabModeOnly) {
  for (const bool tabs_enabled : {true, false}) {
    testing::TempUserFolders folders;
    testing::TempDir temp;
    const fs::path document = temp.path() / "doc.md";
    write_file(document, "text\n");
    testing::TestServer server{1, {}, {}, WindowFlags{.tabs_enabled = tabs_enabled}};
    const auto background = testing::add_tab(server.state(), document.string());
    auto proxy = std::make_shared<LiveRecordingProxy>();
    {
      std::lock_guard lock(server.state().event_proxy_mutex);
      server.state().event_proxy = proxy;
    }
    const auto post = [&](const std::string& target, const std::string& body) {
      auto request = server.authorised("POST", target);
      request.header("content-type", "application/json").body = body;
      EXPECT_EQ(server.send(request).status, 200u) << target;
    };
    const std::string path = nlohmann::json(document.string()).dump();
    post("/_live/push", R"({"path":)" + path + R"(,"content":"pushed"})");
    post("/_live/push", R"({"path":)" + path + R"(,"content":"pushed"})");  // unchanged: stays behind
    post("/_live/cursor", R"({"path":)" + path + R"(,"line":2})");
    const auto expected = tabs_enabled ? std::vector{background->id, background->id} : std::vector<std::uint64_t>{};
    EXPECT_EQ(proxy->activated, expected) << "tabs enabled: " << tabs_enabled;
  }
}

}  // namespace
}  // namespace quelto
