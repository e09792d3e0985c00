#include "shell/tabs/tab_lifecycle.h"

#include <fstream>

#include "shell/tabs/tab_activation.h"
#include "shell/tabs/tab_handover.h"
#include "shell/tab_test_fixture.h"
#include "support/scoped_env.h"
#include "support/version_history.h"
#include "support/wait_until.h"

namespace quelto {
namespace {

using testing_tabs::TabFixture;
using testing_tabs::TabWorld;

class TabLifecycle : public TabFixture {};

// Blank tabs with views; the first one shown and current.
void open_tabs(TabWorld& world, int count) {
  for (int i = 0; i < count; ++i) ASSERT_TRUE(open_placeholder_tab(world.context));
  activate_tab(world.context, world.order().front(), true);
}

// The page of the incoming tab reports its first frame.
void paint_incoming(TabWorld& world) {
  ASSERT_TRUE(world.context.pending_handover);
  const PendingHandover pending = *world.context.pending_handover;
  first_frame_ack(world.context, {.window = world.window(), .tab = pending.incoming, .serial = pending.serial});
}

TEST(TabClose, TheNeighbourTakesOverAndTheActiveTabStays) {
  struct Case {
    std::uint64_t active, closed;
    std::uint64_t expected_current;
    std::vector<std::uint64_t> expected_views;
  };
  // Tabs 1..5 at positions 0..4.
  const Case cases[] = {
      {1, 1, 2, {2, 3, 4, 5}},  // the active first tab: the second one
      {4, 4, 3, {1, 2, 3, 5}},  // the active fourth tab: the one before it
      {4, 2, 4, {1, 3, 4, 5}},  // left of the active one: the same tab stays active
      {2, 4, 2, {1, 2, 3, 5}},  // right of it: nothing moves
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(::testing::Message() << "active " << each.active << ", closing " << each.closed);
    TabWorld world;
    open_tabs(world, 5);
    switch_to_tab(world.context, each.active);
    if (world.context.pending_handover) paint_incoming(world);
    close_tab(world.context, each.closed);
    if (world.context.pending_handover) {
      EXPECT_EQ(world.context.pending_handover->close_after, each.closed);
      paint_incoming(world);
    }
    EXPECT_EQ(world.current(), each.expected_current);
    EXPECT_EQ(world.shown(), std::vector<std::uint64_t>{each.expected_current});
    std::vector<std::uint64_t> views;
    for (const TabView& view : world.context.tab_views) views.push_back(view.tab_id);
    EXPECT_EQ(views, each.expected_views);
  }
}

TEST_F(TabLifecycle, ClosingTheOnlyTabLeavesOneBlankTab) {
  open_tabs(*this, 1);
  close_tab(context, 1);
  paint_incoming(*this);
  EXPECT_EQ(order(), std::vector<std::uint64_t>{2});
  EXPECT_EQ(current(), 2u);
  EXPECT_TRUE(tab_is_blank(*current_tab(state())));
}

TEST_F(TabLifecycle, LockedTabsStayAndAreNeverInACloseSet) {
  open_tabs(*this, 4);
  tab_by_id(state(), 3)->locked = true;
  close_tab(context, 3);
  EXPECT_EQ(order(), (std::vector<std::uint64_t>{1, 2, 3, 4}));
  EXPECT_EQ(collect_close_ids(state(), CloseMode::others, 2), (std::vector<std::uint64_t>{1, 4}));
  EXPECT_EQ(collect_close_ids(state(), CloseMode::right, 1), (std::vector<std::uint64_t>{2, 4}));
  EXPECT_TRUE(collect_close_ids(state(), CloseMode::right, 99).empty());
}

TEST_F(TabLifecycle, AViewThatCannotBeBuiltRollsTheTabBack) {
  open_tabs(*this, 1);
  browser->fail_next = 2;  // the retry fails too
  EXPECT_EQ(open_placeholder_tab(context), nullptr);
  EXPECT_EQ(order(), std::vector<std::uint64_t>{1});
  // The second attempt is built.
  EXPECT_NE(open_placeholder_tab(context), nullptr);
}

// The browser builds a view after create_view has returned, and may fail at it then.
TEST_F(TabLifecycle, AViewTheBrowserFailsToBuildIsBuiltOnceMoreThenItsTabGoes) {
  open_tabs(*this, 1);
  const auto tab = open_placeholder_tab(context);
  ASSERT_TRUE(tab);
  switch_to_tab(context, tab->id);  // the switch waits for a page that never comes
  auto events = tab_by_id(state(), 1)->page_events.subscribe();

  fail_build(tab->id, "the browser refused");
  EXPECT_EQ(browser->created, 3u);
  EXPECT_EQ(view(tab->id)->shown_below, 1) << "the second view takes the first one's place in the switch";
  EXPECT_EQ(order(), (std::vector<std::uint64_t>{1, tab->id}));

  fail_build(tab->id, "refused again\nand again");
  EXPECT_EQ(order(), std::vector<std::uint64_t>{1});
  EXPECT_EQ(view(tab->id), nullptr);
  EXPECT_FALSE(context.pending_handover);
  EXPECT_FALSE(context.awaiting_ready.contains(tab->id));
  EXPECT_EQ(current(), 1u);
  EXPECT_EQ(shown(), std::vector<std::uint64_t>{1});
  const auto told = events->try_recv();
  ASSERT_TRUE(std::holds_alternative<std::string>(told));
  EXPECT_TRUE(std::get<std::string>(told).starts_with("open-failed:")) << std::get<std::string>(told);
  EXPECT_EQ(std::get<std::string>(told).find('\n'), std::string::npos);
}

TEST_F(TabLifecycle, OpeningAPathShownInATabSwitchesToIt) {
  const auto folder = std::filesystem::temp_directory_path() / ("quelto-open-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto document = folder / "a.md";
  std::ofstream(document) << "# A\n";
  open_tabs(*this, 1);
  open_path(context, document, 5);
  ASSERT_EQ(order().size(), 2u);
  const std::uint64_t opened = order().back();
  EXPECT_EQ(tab_by_id(state(), opened)->auto_live_edit, 5u);
  paint_incoming(*this);
  EXPECT_EQ(current(), opened);
  switch_to_tab(context, 1);
  paint_incoming(*this);
  open_path(context, folder / "." / "a.md", 9);  // the same document: no second tab, no live edit
  EXPECT_EQ(order().size(), 2u);
  paint_incoming(*this);
  EXPECT_EQ(current(), opened);
  EXPECT_EQ(tab_by_id(state(), opened)->auto_live_edit, 5u);
  open_path(context, folder / "missing.md", 0);
  EXPECT_EQ(order().size(), 2u);
  std::filesystem::remove_all(folder);
}

// Opening a document keeps its content as a version; closing its tab keeps the content it has then.
TEST_F(TabLifecycle, OpeningAndClosingADocumentTabRecordVersions) {
  testing::TempUserFolders folders;
  testing::TempDir temp;
  const auto document = temp.path() / "kept.md";
  testing::write_file(document, "# opened\n");
  open_tabs(*this, 1);
  open_path(context, document, 0);
  paint_incoming(*this);
  const auto tags = [&] { return testing::stored_tags(document); };
  ASSERT_TRUE(testing::wait_until([&] { return tags() == std::vector<std::string>{"external-open"}; }));
  testing::write_file(document, "# changed before closing\n");
  close_tab(context, order().back());
  EXPECT_TRUE(testing::wait_until([&] { return tags() == std::vector<std::string>{"external-open", "quelto-close"}; }));
}

}  // namespace
}  // namespace quelto
