/*
 * Feeds user and window events to handle_main_user_event and checks what they leave behind in the
 * state, the context and the log. The fixture gives each test a fresh context holding an AppState,
 * an 800 by 600 window and an active-view holder. Tests fill the tab list through add_tabs, send
 * events through handle and read the result back through order(). Ids are expected to count up
 * from 1, so tab n starts at position n - 1.
 */
#include "shell/run/main_event_handler.h"

#include <gtest/gtest.h>

#include "server/tab_lookup.h"

namespace quelto {
namespace {

namespace ev = user_events;

class MainEventHandler : public ::testing::Test {
 protected:
  MainEventHandler() {
    context.ipc_context.state = std::make_shared<AppState>("token", WindowFlags{.tabs_enabled = true});
    context.ipc_context.window = std::make_shared<platform::Window>(
        platform::WindowSpec{.client = {.width = 800, .height = 600}},
        std::vector<platform::Monitor>{{.rect = {.width = 1920, .height = 1080}}});
    context.ipc_context.active_webview = std::make_shared<ActiveWebView>();
  }

  void add_tabs(int count) {
    for (int i = 0; i < count; ++i) {
      auto tab = std::make_shared<TabState>(context.ipc_context.state->take_tab_id(), TabSeed{.md_file = "/d.md"});
      context.ipc_context.state->tabs.write([&](TabList& tabs) { tabs.push_back(tab); });
    }
  }

  std::vector<std::uint64_t> order() const {
    return context.ipc_context.state->tabs.read([](const TabList& tabs) {
      std::vector<std::uint64_t> ids;
      for (const auto& tab : tabs) ids.push_back(tab->id);
      return ids;
    });
  }

  void handle(UserEvent event) { handle_main_user_event(context, std::move(event)); }
  std::uint64_t window() const { return context.ipc_context.window->id(); }

  EventLoopContext context;
};

TEST_F(MainEventHandler, MoveTabKeepsTheActiveTabActive) {
  struct Case {
    std::uint64_t tab, index;
    std::vector<std::uint64_t> order;
  };
  // `index` is a position in the list as it stands before the move, with the moved tab still in
  // it. A move to the right therefore lands one lower once the tab is taken out, while a move to
  // the left needs no correction: tab 5 to index 0 ends at position 0.
  const Case cases[] = {
      {3, 5, {1, 2, 4, 5, 3, 6}},  // from position 2 to index 5 of six: position 4
      {2, 99, {1, 3, 4, 5, 6, 2}},  // beyond the end: last
      {5, 0, {5, 1, 2, 3, 4, 6}},
      {42, 0, {1, 2, 3, 4, 5, 6}},  // no such tab
  };
  for (const Case& each : cases) {
    // All rows share one context. Without the cleared list and the reset counter, the second row
    // would work on tabs 7 to 12 and its expected order would not match.
    context.ipc_context.state->tabs.write([](TabList& tabs) { tabs.clear(); });
    context.ipc_context.state->next_tab_id = 1;
    add_tabs(6);
    context.ipc_context.state->active_index = 2;  // tab 3
    handle(ev::MoveTab{.window = window(), .tab = each.tab, .index = each.index});
    EXPECT_EQ(order(), each.order) << each.tab << " to " << each.index;
    // active_index is a position, not an id, so it has to follow tab 3: from 2 to 4 in the first
    // row, to 1 in the second and to 3 in the third.
    EXPECT_EQ(current_tab(*context.ipc_context.state)->id, 3u);
  }
}

TEST_F(MainEventHandler, EventsForAnotherWindowAreDroppedButEditingIsNot) {
  add_tabs(3);
  // Were this move carried out, the order would become 2, 3, 1.
  handle(ev::MoveTab{.window = window() + 1, .tab = 1, .index = 3});
  EXPECT_EQ(order(), (std::vector<std::uint64_t>{1, 2, 3}));
  handle(ev::SetTabLocked{.window = window() + 1, .tab = 1, .flag = true});
  EXPECT_FALSE(tab_by_id(*context.ipc_context.state, 1)->locked);
  handle(ev::SetTabEditing{.window = window() + 1, .tab = 2, .flag = true});
  EXPECT_TRUE(tab_by_id(*context.ipc_context.state, 2)->editing);
  // The same request with the right window id takes effect, so it was the id that stopped the
  // earlier one.
  handle(ev::SetTabLocked{.window = window(), .tab = 1, .flag = true});
  EXPECT_TRUE(tab_by_id(*context.ipc_context.state, 1)->locked);
}

TEST_F(MainEventHandler, ATabReadyNobodyWaitsForChangesNothing) {
  add_tabs(2);
  // Only tab 2 is awaited. Its log line must say true although the set is empty afterwards, so
  // membership has to be looked up before the id is removed.
  context.awaiting_ready = {2};
  ::testing::internal::CaptureStderr();
  handle(ev::TabReady{.window = window(), .tab = 1});
  handle(ev::TabReady{.window = window(), .tab = 2});
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[tab] TabReady 到达 tab 1（pending 在册: false）"), std::string::npos) << log;
  EXPECT_NE(log.find("[tab] TabReady 到达 tab 2（pending 在册: true）"), std::string::npos) << log;
  EXPECT_TRUE(context.awaiting_ready.empty());
}

TEST_F(MainEventHandler, PickFolderAnswersEvenWhenNoFolderIsChosen) {
  auto reply = std::make_shared<std::promise<std::optional<std::string>>>();
  auto answer = reply->get_future();
  handle(ev::PickFolder{.title = "Choose", .reply = reply});
  // The test keeps its own pointer to the promise, so a handler that never replied would make
  // get() block instead of throwing.
  EXPECT_EQ(answer.get(), std::nullopt);
}

TEST_F(MainEventHandler, MaximisedAndFullScreenStatesAreFollowed) {
  handle_main_user_event(context, platform::window_events::Control{"state maximized"});
  EXPECT_TRUE(context.ipc_context.state->maximized);
  EXPECT_TRUE(context.last_maximized);
  handle_main_user_event(context, platform::window_events::Control{"state fullscreen"});
  EXPECT_FALSE(context.ipc_context.state->maximized);
  EXPECT_TRUE(window_fullscreen);
  // window_fullscreen lives outside the context and outlasts the fixture; this last event also
  // puts it back to false.
  handle_main_user_event(context, platform::window_events::Control{"state normal"});
  EXPECT_FALSE(window_fullscreen);
}

}  // namespace
}  // namespace quelto
