/*
 * Drives the fake web view through one whole life and then reads the journal it wrote. Tasks given
 * to the context's poster are collected instead of run, so the test itself decides when an answer
 * is delivered. The page's side is played by fake_page_message and fake_navigation, which reach
 * the hooks passed to create_view.
 */
#include "platform/web_view/fake_web_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "support/journal_lines.h"
#include "support/scoped_env.h"

namespace quelto::platform {
namespace {

using testing::journal_lines;
using testing::ScopedEnv;
using testing::TempDir;

TEST(FakeWebView, JournalsEveryCallAndRunsHooksOnlyWhenThePageActs) {
  TempDir dir;
  const auto journal = dir.path() / "journal.jsonl";
  ScopedEnv env{{"QUELTO_PLATFORM_JOURNAL", journal.string()}, {"DISPLAY", std::nullopt}};
  // Holds the posted tasks unrun, which makes it visible that evaluate does not call back
  // directly.
  std::vector<std::function<void()>> posted;
  auto context = create_fake_web_context(
      {.user_data_dir = dir.path() / "profile",
       .browser_arguments = "--remote-debugging-port=9400",
       .post = [&](std::function<void()> task) { posted.push_back(std::move(task)); }});
  ASSERT_TRUE(context);
  ASSERT_TRUE((*context)->set_access_cookie(8123, "secret-token"));

  std::vector<std::string> messages;
  std::vector<std::string> asked;
  auto view = (*context)->create_view({.url = "http://127.0.0.1:8123/",
                                       .bounds = {0, 0, 800, 600},
                                       .background = {30, 30, 30, 255},
                                       .on_message = [&](std::string text) { messages.push_back(text); },
                                       .allow_navigation = [&](const NavigationRequest& request) {
                                         // Records first and decides after, so refused addresses
                                         // are listed as well.
                                         asked.push_back(request.url);
                                         return request.url.starts_with("http://127.0.0.1:8123/");
                                       }});
  ASSERT_TRUE(view);
  // Valid until the reset further down destroys the view.
  WebView& page = **view;
  page.set_visible(false);
  std::optional<JsonResult> result;
  page.evaluate("window.x&&window.x(1)", [&](JsonResult r) { result = std::move(r); });
  EXPECT_FALSE(result) << "answers arrive through post only";
  // One task in all: set_visible posted nothing.
  ASSERT_EQ(posted.size(), 1u);
  posted.front()();
  ASSERT_TRUE(result);
  // There is an answer, but it is an error, since no page runs the script.
  EXPECT_FALSE(*result);

  EXPECT_TRUE(fake_page_message(page, "tab-ready"));
  // True although the hook refuses the address; the refusal itself shows in the journal as
  // "allowed": false.
  EXPECT_TRUE(fake_navigation(page, {.url = "https://example.org/", .user_initiated = true}));
  EXPECT_EQ(messages, std::vector<std::string>{"tab-ready"});
  EXPECT_EQ(asked, std::vector<std::string>{"https://example.org/"});
  EXPECT_FALSE(page.visible());
  // Destroying the view adds the "close" entry, so it has to come before the journal is read.
  view->reset();

  const auto lines = journal_lines(journal);
  std::vector<std::string> calls;
  for (const auto& line : lines) {
    EXPECT_EQ(line["service"], "web_view");
    calls.push_back(line["call"]);
  }
  // The indexes used below follow this order: 0 is the context, 2 the view, 4 the script, 6 the
  // navigation.
  EXPECT_EQ(calls, (std::vector<std::string>{"web_context.create", "web_context.set_access_cookie", "create",
                                             "set_visible", "evaluate", "page_message", "navigation", "close"}));
  EXPECT_EQ(testing::read_file(journal).find("secret-token"), std::string::npos) << "the token is never journaled";
  EXPECT_NE(std::ranges::find(lines[0]["arguments"], "--headless=new"), lines[0]["arguments"].end());
  // Each colour channel becomes two hex digits: 30 is 1e and 255 is ff.
  EXPECT_EQ(lines[2]["background"], "#1e1e1eff");
  EXPECT_EQ(lines[4]["script"], "window.x&&window.x(1)");
  EXPECT_EQ(lines[6]["allowed"], false);
}

}  // namespace
}  // namespace quelto::platform
