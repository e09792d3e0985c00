/*
 * Exercises the parts of the tab smoke run that need no window: reading its arguments and
 * environment, turning page messages into requests, choosing the active page after a close,
 * placing the log and judging the unattended walk. The functions are called directly with small
 * tables of input. Tests of code that reads an environment variable first pin that variable
 * through ScopedEnv, so the caller's own setting does not decide the outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/self_test/tab_smoke_events.h"
#include "shell/self_test/tab_smoke_log.h"
#include "shell/self_test/tab_smoke_walk.h"
#include "support/scoped_env.h"

namespace quelto::smoke {
namespace {

TEST(TabSmoke, ArgumentsGiveTheViewCountAndTheWalk) {
  // Unset, so the arguments alone decide the flag; with the value 1, as further down, the rows
  // expecting false would fail.
  const testing::ScopedEnv no_auto{{"QUELTO_TAB_SMOKE_AUTO", std::nullopt}};
  const struct {
    std::vector<std::string> arguments;
    // A missing, unreadable or out-of-range count falls back to 3 and is not clamped: 16 is taken
    // as it is, 20 gives 3.
    std::size_t views;
    // Compared with its case, and independent of the count: "x" falls back to 3 views while "auto"
    // after it still counts.
    bool auto_walk;
  } cases[] = {
      {{"quelto", "--tab-smoke"}, 3, false},        {{"quelto", "--tab-smoke", "5"}, 5, false},
      {{"quelto", "--tab-smoke", "20"}, 3, false},  {{"quelto", "--tab-smoke", "0"}, 3, false},
      {{"quelto", "--tab-smoke", "-2"}, 3, false},  {{"quelto", "--tab-smoke", "16", "auto"}, 16, true},
      {{"quelto", "--tab-smoke", "x", "auto"}, 3, true}, {{"quelto", "--tab-smoke", "3", "Auto"}, 3, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(smoke_view_count(c.arguments), c.views) << c.arguments.back();
    EXPECT_EQ(smoke_auto_flag(c.arguments), c.auto_walk) << c.arguments.back();
  }
  const testing::ScopedEnv forced{{"QUELTO_TAB_SMOKE_AUTO", "1"}};
  EXPECT_TRUE(smoke_auto_flag({"quelto", "--tab-smoke"}));
}

TEST(TabSmoke, PageMessagesBecomeRequests) {
  // Gives nullopt both for a refused message and for a request without an index, so the refused
  // ones below are checked on parse_smoke_message itself.
  const auto index_of = [](std::string_view message) -> std::optional<std::size_t> {
    const auto request = parse_smoke_message(message);
    if (!request) return std::nullopt;
    if (const auto* a = std::get_if<Activate>(&*request)) return a->index;
    if (const auto* c = std::get_if<Close>(&*request)) return c->index;
    return std::nullopt;
  };
  // Messages count from 1 and requests from 0, which is why "tab:0" is refused below.
  EXPECT_EQ(index_of("tab:2"), 1u);
  EXPECT_EQ(index_of("close:17"), 16u);  // a number past the views is the loop's to ignore
  for (const char* ignored : {"tab:0", "tab:", "tab:x", "close:-1", "resize:820", "resize:a:5", "tabs", "hello"}) {
    EXPECT_FALSE(parse_smoke_message(ignored)) << ignored;
  }
  const auto resize = parse_smoke_message("resize:820:560.5:ignored");
  ASSERT_TRUE(resize);
  EXPECT_EQ(std::get<Resize>(*resize).width, 820);
  EXPECT_EQ(std::get<Resize>(*resize).height, 560.5);
  // Only the first colon ends the kind; the later ones belong to the text.
  EXPECT_EQ(std::get<PageLog>(*parse_smoke_message("log:i:1 a:-1")).text, "i:1 a:-1");
  for (const char* bare : {"drag", "exit", "sync"}) EXPECT_TRUE(parse_smoke_message(bare)) << bare;
}

// Indices after the close count without the closed page: with 0 closed and 2 active, the same page
// is now 1. Closing the active page 0 leaves 0, as there is no left neighbour.
TEST(TabSmoke, ClosingActivatesTheLeftNeighbourOrKeepsTheActivePage) {
  // closed, active before -> active after
  const std::size_t cases[][3] = {{0, 0, 0}, {2, 2, 1}, {0, 2, 1}, {3, 1, 1}};
  for (const auto& [closed, active, after] : cases) EXPECT_EQ(active_after_close(closed, active), after);
}

TEST(TabSmoke, LogGoesTwoFoldersAboveTheExecutablesFolder) {
  const testing::ScopedEnv unset{{"QUELTO_TAB_SMOKE_LOG", std::nullopt}};
  EXPECT_EQ(smoke_log_path("/w/target/release/quelto"), std::filesystem::path("/w/tmp/smoke-run.log"));
  // Only one folder lies above the executable's, so there is no place for the log.
  EXPECT_EQ(smoke_log_path("/release/quelto"), std::nullopt);
  EXPECT_EQ(smoke_log_path(""), std::nullopt);
  const testing::ScopedEnv chosen{{"QUELTO_TAB_SMOKE_LOG", "/elsewhere/run.log"}};
  EXPECT_EQ(smoke_log_path("/w/target/release/quelto"), std::filesystem::path("/elsewhere/run.log"));
}

TEST(TabSmoke, TheUnattendedWalkPassesOnlyOnItsCourse) {
  AutoWalkCheck walk;
  for (const std::size_t tab : {2, 3, 2}) walk.activated(tab);
  walk.page_reported("i:2 a:2 f:1 v:1 w:1000 k:4");
  walk.resized();
  walk.closed(2, 2, 1);
  // The report of width 1000 came before resized(), so it does not count as the new width.
  EXPECT_EQ(walk.verdict(), AutoWalkCheck::Verdict::pending);
  EXPECT_EQ(walk.reason(), "waiting for a page reporting its new width");
  walk.page_reported("i:1 a:1 f:1 v:1 w:820 k:9");
  EXPECT_EQ(walk.verdict(), AutoWalkCheck::Verdict::passed);

  AutoWalkCheck astray;
  astray.activated(2);
  // The course goes from tab 2 to tab 3, so a repeated 2 fails the walk at once.
  astray.activated(2);
  EXPECT_EQ(astray.verdict(), AutoWalkCheck::Verdict::failed);
  EXPECT_EQ(astray.reason(), "unexpected activation of tab 2");
}

}  // namespace
}  // namespace quelto::smoke
