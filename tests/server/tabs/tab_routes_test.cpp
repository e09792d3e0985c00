/*
 * Calls the tab list, open, activate and locate handlers directly, with no server between: a
 * request goes in with its body already decoded, and the status and text of the reply come back.
 * Handlers and tests share one AppState, in which the tests place tabs by hand. What a handler
 * asks of the window side goes to a recording proxy hooked into that state, so a test checks both
 * the reply and the events posted.
 */
#include "server/tabs/tab_routes.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "i18n/i18n.h"
#include "server/bodies/tab_document_bodies.h"
#include "support/scoped_env.h"
#include "shell/tab_test_fixture.h"
#include "support/test_server.h"

namespace quelto {
namespace {

using testing_tabs::RecordingProxy;
namespace ev = user_events;

struct Answer {
  unsigned status = 0;
  std::string body;
};

class TabRoutes : public ::testing::Test {
 protected:
  TabRoutes() {
    std::filesystem::create_directories(docs / "sub");
    testing::write_file(docs / "a.md", "# a");
    testing::write_file(docs / "b.md", "# b");
    state->event_proxy = proxy;
  }

  std::shared_ptr<TabState> add(const std::filesystem::path& document) {
    return testing::add_tab(*state, document.string());
  }

  // Works only for handlers that reply before they return, because the callback writes into a
  // local captured by reference. A handler that gives no reply leaves status 0 and empty text.
  template <class Body>
  Answer call(const Handler& handler, std::optional<Body> body = {}) {
    Request request;
    // Without a body, decoded_body stays unset. The list call names int as Body only because the
    // type cannot be deduced from an absent argument.
    if (body) request.decoded_body = *body;
    Answer answer;
    handler(std::move(request), [&](Response response) { answer = {response.status, response.body}; });
    return answer;
  }
  Answer open(const std::string& path, std::optional<std::uint32_t> line = {}) {
    // The handler is built anew for each call, so it takes the state the fixture holds at that
    // moment. The claim check reads the member claimable when it runs, which lets a test change
    // the answer between calls.
    return call(tabs_open_handler(state, [this](const std::filesystem::path&) { return claimable; }),
                std::optional(TabPathBody{.path = path, .line = line}));
  }

  testing::TempDir temp;
  // Has to stay below temp, since members are initialised in the order of declaration and this one
  // uses its path.
  std::filesystem::path docs = temp.path() / "docs";
  std::shared_ptr<AppState> state = std::make_shared<AppState>("token", WindowFlags{.tabs_enabled = true});
  std::shared_ptr<RecordingProxy> proxy = std::make_shared<RecordingProxy>();
  bool claimable = true;
};

TEST_F(TabRoutes, TheListNamesEveryTabAndTheCurrentOne) {
  testing::add_tab(*state);
  const auto document = add(docs / "a.md");
  document->color = 2;
  document->locked = true;
  add(docs / "sub")->page_loading = true;  // its page is on its way
  // active_index counts from 0 and ids count from 1 in the order of adding: index 1 is a.md with
  // id 2, and the list reports the id, not the index.
  state->active_index = 1;
  // In the format string {{ and }} stand for single braces, {0} is the docs folder and {1} the
  // translated new-tab title. Color 2 is listed as blue, no color as null, and a.md gets the title
  // a.
  EXPECT_EQ(call<int>(list_tabs(state)).body,
            fmt::format(R"({{"active":2,"tabs":[)"
                        R"({{"active":false,"color":null,"editing":false,"file":"","id":1,"loading":false,"locked":false,"newtab":true,"title":"{1}"}},)"
                        R"({{"active":true,"color":"blue","editing":false,"file":"{0}/a.md","id":2,"loading":false,"locked":true,"newtab":false,"title":"a"}},)"
                        R"({{"active":false,"color":null,"editing":false,"file":"{0}/sub","id":3,"loading":true,"locked":false,"newtab":false,"title":"sub"}}],)"
                        R"("tabs_enabled":true}})",
                        docs.string(), tr_plain("tabs.newTab")));
}

TEST_F(TabRoutes, OpenActivatesAShownDocumentAndOpensAnotherOnlyWhenItMay) {
  const auto shown = add(docs / "a.md");
  struct Case {
    std::string path;
    std::optional<std::uint32_t> line;
    bool claimable;
    unsigned status;
    std::string body;
  };
  // The first path names a.md by way of sub/.., yet it has to match tab 1. The two b.md rows
  // differ only in claimable: 200 when the file may be claimed, 409 when not. A folder and a
  // missing file both give 404.
  const Case cases[] = {
      {(docs / "sub" / ".." / "a.md").string(), 12, true, 200, R"({"activated":true,"id":1,"ok":true})"},
      {(docs / "b.md").string(), std::nullopt, true, 200, R"({"ok":true,"opened":true})"},
      {(docs / "b.md").string(), std::nullopt, false, 409, R"({"error":"locked by another instance","ok":false})"},
      {(docs / "sub").string(), std::nullopt, true, 404, R"({"error":"not a file","ok":false})"},
      {(docs / "none.md").string(), std::nullopt, true, 404, R"({"error":"not a file","ok":false})"},
  };
  for (const Case& each : cases) {
    claimable = each.claimable;
    const Answer answer = open(each.path, each.line);
    EXPECT_EQ(answer.status, each.status) << each.path;
    EXPECT_EQ(answer.body, each.body) << each.path;
  }
  // Counts over all five cases together: the activation and its locate come from the first, the
  // one open from the second. The refused cases add nothing to them.
  ASSERT_EQ(proxy->of<ev::ActivateTabRemote>().size(), 1u);
  EXPECT_EQ(proxy->of<ev::LocateTabRemote>().at(0).line, 12u);
  ASSERT_EQ(proxy->of<ev::OpenPathRemote>().size(), 1u);
  EXPECT_EQ(proxy->of<ev::OpenPathRemote>()[0].path, docs / "b.md");
  EXPECT_TRUE(proxy->of<ev::LocatePathRemote>().empty()) << "no line, no locate";
}

TEST_F(TabRoutes, ActivateOnlyFindsAnExistingTabAndWorksWithTabsOff) {
  state = std::make_shared<AppState>("token", WindowFlags{.tabs_enabled = false});
  // The new state starts without the fixture's proxy, so it has to be hooked up again before any
  // handler posts to it.
  state->event_proxy = proxy;
  add(docs / "a.md");
  EXPECT_EQ(open((docs / "a.md").string()).body, R"({"error":"tabs disabled","ok":false})");
  const auto activate = tabs_activate_handler(state);
  EXPECT_EQ(call(activate, std::optional(TabPathBody{.path = (docs / "a.md").string()})).body, R"({"id":1,"ok":true})");
  // b.md exists on disk but no tab shows it, so activate answers 404 where open would have gone on
  // to open the file.
  const Answer missing = call(activate, std::optional(TabPathBody{.path = (docs / "b.md").string()}));
  EXPECT_EQ(missing.status, 404u);
  EXPECT_EQ(missing.body, R"({"ok":false})");
  EXPECT_EQ(call(locate_handler(state), std::optional(LocateLineBody{.line = 7})).body, R"({"ok":true})");
  EXPECT_EQ(proxy->of<ev::LocateSelfRemote>().at(0).line, 7u);
}

}  // namespace
}  // namespace quelto
