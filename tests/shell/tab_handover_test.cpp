#include "shell/tabs/tab_handover.h"

#include <algorithm>

#include "shell/run/main_event_handler.h"
#include "shell/tabs/tab_activation.h"
#include "shell/tabs/tab_lifecycle.h"
#include "shell/tabs/tab_probe_script.h"
#include "shell/tab_test_fixture.h"

namespace quelto {
namespace {

using testing_tabs::TabWorld;

// Tabs 1, 2 and 3 with views; tab 1 shown.
struct ThreeTabs : TabWorld {
  ThreeTabs() {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(open_placeholder_tab(context));
    activate_tab(context, 1, true);
  }
  void ack(std::uint64_t tab, std::uint64_t serial) {
    first_frame_ack(context, {.window = window(), .tab = tab, .serial = serial});
  }
};

class TabHandover : public ::testing::Test, public ThreeTabs {};

TEST_F(TabHandover, TheIncomingViewWaitsUnderTheOutgoingOneForItsFirstFrame) {
  switch_to_tab(context, 2);
  ASSERT_TRUE(context.pending_handover);
  EXPECT_EQ(context.pending_handover->serial, 1u);
  EXPECT_EQ(state().handover, 2u | (1u << 24));
  EXPECT_EQ(current(), 1u);
  EXPECT_EQ(shown(), (std::vector<std::uint64_t>{1, 2}));
  const auto& scripts = view(2)->scripts;
  ASSERT_GE(scripts.size(), 2u);
  EXPECT_EQ(scripts[scripts.size() - 2], preactivate_script(2));
  EXPECT_EQ(scripts.back(), probe_script(1));
  switch_to_tab(context, 2);  // already under way: nothing new
  EXPECT_EQ(context.pending_handover->serial, 1u);
  ack(3, 1);  // another tab's answer only raises the serial
  EXPECT_TRUE(context.pending_handover);
  ack(2, 1);
  EXPECT_FALSE(context.pending_handover);
  EXPECT_EQ(current(), 2u);
  EXPECT_EQ(shown(), std::vector<std::uint64_t>{2});
  EXPECT_EQ(context.ipc_context.active_webview->view, view(2));
  switch_to_tab(context, 2);  // the current tab with nothing pending
  EXPECT_FALSE(context.pending_handover);
}

TEST_F(TabHandover, SwitchingBackBeforeThePaintCancelsTheSwitch) {
  switch_to_tab(context, 2);
  switch_to_tab(context, 1);
  EXPECT_FALSE(context.pending_handover);
  EXPECT_EQ(current(), 1u);
  EXPECT_EQ(shown(), std::vector<std::uint64_t>{1});
  EXPECT_EQ(view(2)->scripts.back(), kClearPreactivationScript);
  ack(2, 1);  // late: nothing changes
  EXPECT_EQ(current(), 1u);
  EXPECT_EQ(state().acked_probe_serial, 1u);
}

TEST(TabHandoverToAThirdTab, CompletesAPaintedSwitchFirstElseCancelsIt) {
  for (const bool painted : {true, false}) {
    SCOPED_TRACE(painted);
    ThreeTabs world;
    switch_to_tab(world.context, 2);
    if (painted) world.state().acked_probe_serial = 1;  // the answer is still on its way
    switch_to_tab(world.context, 3);
    ASSERT_TRUE(world.context.pending_handover);
    EXPECT_EQ(world.context.pending_handover->incoming, 3u);
    EXPECT_EQ(world.context.pending_handover->outgoing, painted ? 2u : 1u);
    EXPECT_EQ(world.current(), painted ? 2u : 1u);
    EXPECT_EQ(world.shown(), (std::vector<std::uint64_t>{painted ? 2u : 1u, 3}));
  }
}

// Documents handed over one after another: whenever an earlier page reports ready, the window ends
// on the last one asked for.
TEST(TabHandoverInQuickSuccession, TheLastTabAskedForIsShown) {
  struct Case {
    const char* name;
    bool painted_before_next;  // tab 2's switch has completed when tab 3 is asked for
  };
  for (const Case& each : {Case{"after the switch completed", true}, Case{"while it waits", false}}) {
    SCOPED_TRACE(each.name);
    ThreeTabs world;
    switch_to_tab(world.context, 2);
    if (each.painted_before_next) world.ack(2, 1);
    switch_to_tab(world.context, 3);
    handle_main_user_event(world.context, user_events::TabReady{.window = world.window(), .tab = 3});
    handle_main_user_event(world.context, user_events::TabReady{.window = world.window(), .tab = 2});
    ASSERT_TRUE(world.context.pending_handover);
    EXPECT_EQ(world.context.pending_handover->incoming, 3u);
    world.ack(3, world.context.pending_handover->serial);
    EXPECT_EQ(world.current(), 3u);
    EXPECT_EQ(world.shown(), std::vector<std::uint64_t>{3});
  }
}

TEST_F(TabHandover, TheWatchdogsTimeOutCompletesOnlyItsOwnSwitch) {
  switch_to_tab(context, 2);
  first_frame_timeout(context, {.window = window(), .serial = 7});
  EXPECT_TRUE(context.pending_handover);
  tab_probe_retry(context, {.window = window(), .serial = 1});
  const auto& scripts = view(2)->scripts;
  EXPECT_NE(std::ranges::find(scripts.end() - 2, scripts.end(), probe_script(1)), scripts.end());
  first_frame_timeout(context, {.window = window(), .serial = 1});
  EXPECT_FALSE(context.pending_handover);
  EXPECT_EQ(current(), 2u);
}

// A page still hidden while its switch waits (its window was being minimized when it was shown) is
// shown again; a visible page, or one whose switch has ended, is left alone.
TEST_F(TabHandover, TheReprobeShowsAHiddenIncomingPageAgain) {
  switch_to_tab(context, 2);
  const int shown_at_start = view(2)->shown_below;
  const auto answer = [&](const char* state) {
    tab_probe_retry(context, {.window = window(), .serial = 1});
    ASSERT_FALSE(view(2)->awaiting.empty());
    auto reply = std::move(view(2)->awaiting.back());
    view(2)->awaiting.pop_back();
    reply(std::string(state));
  };
  answer("\"visible\"");
  EXPECT_EQ(view(2)->shown_below, shown_at_start);
  answer("\"hidden\"");
  EXPECT_EQ(view(2)->shown_below, shown_at_start + 1);
  tab_probe_retry(context, {.window = window(), .serial = 1});
  auto late = std::move(view(2)->awaiting.back());
  ack(2, 1);
  late(std::string("\"hidden\""));
  EXPECT_EQ(view(2)->shown_below, shown_at_start + 1);
  EXPECT_EQ(current(), 2u);
}

TEST_F(TabHandover, ClosingATabOfTheSwitchSettlesIt) {
  switch_to_tab(context, 2);
  close_tab(context, 2);  // the incoming tab: the switch is called off
  EXPECT_EQ(current(), 1u);
  EXPECT_EQ(order(), (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(shown(), std::vector<std::uint64_t>{1});

  switch_to_tab(context, 3);
  state().acked_probe_serial = context.pending_handover->serial;
  close_tab(context, 1);  // the outgoing tab after the paint: the switch completes first
  EXPECT_EQ(current(), 3u);
  EXPECT_EQ(order(), std::vector<std::uint64_t>{3});
  EXPECT_EQ(context.view_of(1), nullptr);
}

}  // namespace
}  // namespace quelto
