/*
 * Checks how a request is matched to a tab, how tabs get their ids, and how events reach the
 * window and the pages. The tests work on an AppState directly, without a server. Query and header
 * lookups fall back to the active tab, whereas referer and path lookups can come back empty, so a
 * caller has to handle that. Page events go to a tab's subscribers; a broadcast that finds none
 * may set flags on the tab, which the last tests read.
 */
#include "server/tab_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app_state/page_events.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

using testing::add_tab;

// The state comes first because the tabs are added to it while the later members are initialised,
// in the order they are declared. That order also gives them the ids 1, 2 and 3.
struct ThreeTabs {
  AppState state{"t", WindowFlags{}};
  std::shared_ptr<TabState> first = add_tab(state);
  std::shared_ptr<TabState> second = add_tab(state);
  std::shared_ptr<TabState> third = add_tab(state);
};

TEST(TabLookup, ActiveIndexPastTheEndIsClampedToTheLastTab) {
  ThreeTabs tabs;
  // Three tabs end at index 2, so 5 is taken as 2, and both functions must clamp alike.
  tabs.state.active_index = 5;
  EXPECT_EQ(current_tab(tabs.state), tabs.third);
  EXPECT_TRUE(is_current_tab(tabs.state, *tabs.third));
  EXPECT_FALSE(is_current_tab(tabs.state, *tabs.first));
}

TEST(TabLookup, QueryAndHeaderValuesThatNameNoTabGiveTheActiveTab) {
  ThreeTabs tabs;
  tabs.state.active_index = 1;
  // The query allows a leading "+"; the header takes the number only as it is written.
  struct Case {
    std::string value;
    std::uint64_t query_id;
    std::uint64_t header_id;
  };
  // Tab 2 is active, so an id of 2 here means the value was not accepted. "+3" and "03" are read
  // as 3 in the query and turned down in the header. 18446744073709551616 is one more than 64 bits
  // can hold and must not wrap round to a small id.
  const Case cases[] = {{"3", 3, 3},   {"+3", 3, 2},  {"03", 3, 2}, {"abc", 2, 2}, {"", 2, 2},
                        {"-1", 2, 2},  {"0", 2, 2},   {"9", 2, 2},  {"18446744073709551616", 2, 2},
                        {" 3", 2, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(tab_from_query(tabs.state, {{"tab", c.value}})->id, c.query_id) << "query " << c.value;
    Headers headers;
    headers.add("X-Quelto-Tab", c.value);
    EXPECT_EQ(tab_from_header(tabs.state, headers)->id, c.header_id) << "header " << c.value;
  }
  EXPECT_EQ(tab_from_query(tabs.state, {})->id, 2u);
  Headers non_ascii;
  // The name is in lower case here and in mixed case above, and both are found. The digit followed
  // by other bytes must not pass for tab 3.
  non_ascii.add("x-quelto-tab", "3\xC3\xA9");
  EXPECT_EQ(tab_from_header(tabs.state, non_ascii)->id, 2u);
}

TEST(TabLookup, RefererNamesItsTabByTheFirstTabParameter) {
  ThreeTabs tabs;
  struct Case {
    std::optional<std::string_view> referer;
    std::optional<std::uint64_t> expected_id;
  };
  // The fragment after # is not part of the value, and of two tab parameters the first wins. An
  // empty value or an unknown id gives no tab, not the active one.
  const Case cases[] = {
      {"http://127.0.0.1:8858/?tab=3#top", 3},
      {"http://127.0.0.1:8858/?a=1&tab=2&b=4", 2},
      {"http://127.0.0.1:8858/?tab=3&x=1&tab=1", 3},
      {"http://127.0.0.1:8858/?tab=", std::nullopt},
      {"http://127.0.0.1:8858/?tab=7", std::nullopt},
      {"http://127.0.0.1:8858/doc.md", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto tab = tab_from_referer(tabs.state, c.referer);
    EXPECT_EQ(tab ? std::optional(tab->id) : std::nullopt, c.expected_id) << c.referer.value_or("<none>");
  }
}

TEST(TabLookup, ByPathMatchesCanonicalFormsAndStoredPathsOfDeletedFiles) {
  testing::TempDir dir;
  auto doc = dir.path() / "a.md";
  testing::write_file(doc, "# a");
  AppState state("t", WindowFlags{});
  add_tab(state);
  // The path is stored in canonical form, and the first lookup spells it with an extra "." to show
  // that the argument is resolved too.
  auto tab = add_tab(state, std::filesystem::canonical(doc).string());
  EXPECT_EQ(tab_by_path(state, dir.path() / "." / "a.md"), tab);
  std::filesystem::remove(doc);
  // A deleted file can no longer be made canonical, so this lookup has to match the stored text.
  // Hence the folder, which still exists, is resolved here first.
  EXPECT_EQ(tab_by_path(state, std::filesystem::canonical(dir.path()) / "a.md"), tab);
  EXPECT_EQ(tab_by_path(state, dir.path() / "b.md"), nullptr);
}

TEST(TabLookup, LastDocumentDirSkipsBlankTabsAndRemovedFolders) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "kept");
  AppState state("t", WindowFlags{});
  add_tab(state);
  EXPECT_EQ(last_document_dir(state), std::nullopt);
  add_tab(state, (dir.path() / "kept" / "a.md").string());
  add_tab(state, (dir.path() / "gone" / "b.md").string());
  add_tab(state);
  // From the end, the blank tab has no folder and "gone" was never created, so "kept" is the
  // answer. The file a.md does not exist either: the folder alone decides.
  EXPECT_EQ(last_document_dir(state), dir.path() / "kept");
  EXPECT_TRUE(tab_is_blank(*current_tab(state)));
}

TEST(TabState, IdsStartAtOneAndBlankTabsStartRenderedAndParsed) {
  AppState state("t", WindowFlags{});
  auto blank = add_tab(state);
  auto doc = add_tab(state, "/x/a.md");
  EXPECT_EQ(blank->id, 1u);
  EXPECT_EQ(doc->id, 2u);
  EXPECT_TRUE(blank->rendered && blank->page_parsed);
  EXPECT_FALSE(doc->rendered || doc->page_parsed || doc->ready_posted);
  // One tab is left after this, yet the next id is 3: ids are not derived from the number of tabs,
  // and the id of a closed tab is not given out again.
  state.tabs.write([](TabList& tabs) { tabs.erase(tabs.begin()); });
  EXPECT_EQ(add_tab(state)->id, 3u);
}

// Stands in for the window's event loop. It records an event even when accepting is false, so a
// refused post can still be counted.
struct EventRecorder : EventLoopProxy {
  bool post(UserEvent event) override {
    events.push_back(std::move(event));
    return accepting;
  }
  std::vector<UserEvent> events;
  bool accepting = true;
};

TEST(SendUserEvent, DropsWithoutAProxyAndIgnoresAnEndedLoop) {
  AppState state("t", WindowFlags{});
  // No proxy is set yet, so this event is lost, not kept for later. The two events counted below
  // are the ones sent after it.
  send_user_event(state, user_events::LocateSelfRemote{4});
  auto proxy = std::make_shared<EventRecorder>();
  state.event_proxy = proxy;
  send_user_event(state, user_events::ActivateTabRemote{2});
  proxy->accepting = false;
  send_user_event(state, user_events::ActivateTabRemote{3});
  ASSERT_EQ(proxy->events.size(), 2u);
  EXPECT_EQ(std::get<user_events::ActivateTabRemote>(proxy->events[0]).tab, 2u);
}

TEST(PageEvents, TextsSentWithoutAListenerMarkTheTabUnlessTransient) {
  struct Case {
    std::string text;
    bool marks;
    bool settings;  // the page must be built again
  };
  // The transient names must match whole: "tabs-changed" leaves no mark, but "tabs-changed!"
  // counts as an ordinary event and does. In the same way "settings-changed!" marks the tab
  // without asking for a new page.
  const Case cases[] = {{"reload", true, false},          {"library-changed", false, false},
                        {"lang-changed:en", true, true},  {"settings-changed", true, true},
                        {"color-scheme:x", false, false}, {"theme-changed:dark", false, false},
                        {"custom-css", true, false},      {"tabs-changed", false, false},
                        {"open-failed:no", false, false}, {"live-cursor:3", false, false},
                        {"live-nav:3", false, false},     {"tabs-changed!", true, false},
                        {"settings-changed!", true, false}};
  for (const auto& c : cases) {
    // A fresh tab for each row, as a flag set by one text would hide the result of the next.
    AppState state("t", WindowFlags{});
    auto tab = add_tab(state);
    broadcast_event(*tab, c.text);
    EXPECT_EQ(tab->sse_missed.load(), c.marks) << c.text;
    EXPECT_EQ(tab->settings_missed.load(), c.settings) << c.text;
  }
}

TEST(PageEvents, BroadcastReachesEveryTabAndADirectSendMarksNothing) {
  ThreeTabs tabs;
  // Tab 2 alone has a listener, so it gets the text and stays unmarked while the other two are
  // marked.
  auto listening = tabs.second->page_events.subscribe();
  broadcast_to_all_tabs(tabs.state, "custom-css");
  EXPECT_TRUE(tabs.first->sse_missed && tabs.third->sse_missed);
  EXPECT_FALSE(tabs.second->sse_missed);
  EXPECT_EQ(std::get<std::string>(listening->try_recv()), "custom-css");

  tabs.first->sse_missed = tabs.third->sse_missed = false;
  broadcast_to_other_tabs(tabs.state, *tabs.first, "settings-changed");
  // The tab left out has no listener either, but it must not be marked for an event it was not
  // meant to get.
  EXPECT_FALSE(tabs.first->sse_missed || tabs.first->settings_missed);
  EXPECT_TRUE(tabs.third->settings_missed);
  EXPECT_EQ(std::get<std::string>(listening->try_recv()), "settings-changed");

  // Makes tab 1, which has no listener, the target of the direct send; the text is dropped and the
  // flag stays down.
  tabs.state.active_index = 0;
  tabs.first->sse_missed = false;
  send_to_active_tab(tabs.state, "live-select:{}");
  EXPECT_FALSE(tabs.first->sse_missed);
}

}  // namespace
}  // namespace quelto
