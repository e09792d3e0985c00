/*
 * Checks the welcome page from three sides: the HTML built for each state of the .md association,
 * the JSON answers to the page's action buttons, and the reading of messages the page sends to its
 * window. The buttons' data-welcome-action values, set_default and unbind, are the action names
 * that the answering function is then asked about. The association actions are passed in as
 * functions, so no real binding is touched.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "i18n/i18n.h"
#include "i18n/language.h"
#include "server/welcome/welcome_action.h"
#include "server/welcome/welcome_page.h"
#include "shell/own_windows/welcome_window.h"

namespace quelto {
namespace {

class WelcomePageTest : public ::testing::Test {
 protected:
  // The page and action texts are compared in English, so the language is set before each test and
  // does not depend on what ran earlier.
  void SetUp() override { set_language(Language::en); }
};

TEST_F(WelcomePageTest, TheAssociationCardFollowsTheBinding) {
  struct Case {
    AssociationView association;
    std::vector<std::string> shown;
  };
  // Unbound and bound elsewhere both show the amber dot and offer set_default; only our own
  // binding shows green and offers unbind. The other program's path holds & and angle brackets, so
  // the second case also checks that it is escaped: <copy> must appear as &lt;copy&gt;.
  const Case cases[] = {
      {{.bound = false},
       {"dot amber", "Not associated", "Not bound yet", "data-welcome-action=\"set_default\">Set as Default<"}},
      {{.bound = true, .ours = false, .other_program = "/opt/other & <copy>/quelto"},
       {"dot amber", ".md is bound to another quelto: /opt/other &amp; &lt;copy&gt;/quelto.",
        "data-welcome-action=\"set_default\""}},
      {{.bound = true, .ours = true},
       {"dot green", ">Associated<", "<strong>Double-click any .md file</strong> to preview",
        "data-welcome-action=\"unbind\">Unbind<"}},
  };
  for (const Case& c : cases) {
    const std::string page = build_welcome_html(c.association, "tok", 0, true);
    for (const std::string& text : c.shown) EXPECT_NE(page.find(text), std::string::npos) << text;
    EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_NE(page.find("window.__mdWelcomeTabsEnabled=true;"), std::string::npos);
    // No argument carries the version, so this literal has to change whenever the page's version
    // does.
    EXPECT_NE(page.find("<p class=\"muted\"> v2.0.31</p>"), std::string::npos);
    // The boot scripts stand in the head, before the page's own script.
    EXPECT_LT(page.find("window.__MD_TOKEN='tok'"), page.find("</head>"));
  }
}

TEST_F(WelcomePageTest, ActionsAnswerInTheBody) {
  int set = 0;
  // One action succeeds and the other fails, so both shapes of answer come up: ok with a message
  // and guide, or not ok with the error text passed through.
  const AssociationActions actions{
      .set_default = [&]() -> std::expected<void, std::string> { ++set; return {}; },
      .unset_default = []() -> std::expected<void, std::string> { return std::unexpected(std::string("denied")); }};
  // Parsing first makes these comparisons independent of key order; the last check of the test
  // compares the raw text instead.
  const auto answer = [&](std::map<std::string, std::string> query) {
    return nlohmann::json::parse(welcome_action_answer(actions, query));
  };
  EXPECT_EQ(answer({{"action", "set_default"}}),
            nlohmann::json({{"ok", true}, {"message", "Set as default handler"}, {"guide", false}}));
  // Has to stand before the last check, which runs set_default a second time.
  EXPECT_EQ(set, 1);
  EXPECT_EQ(answer({{"action", "unbind"}}), nlohmann::json({{"ok", false}, {"error", "denied"}}));
  EXPECT_EQ(answer({{"action", "<b>"}}), nlohmann::json({{"ok", false}, {"error", "Unknown action: <b>"}}));
  // A query without an action is treated like one with an empty name.
  EXPECT_EQ(answer({}), nlohmann::json({{"ok", false}, {"error", "Unknown action: "}}));
  // Keys in byte order.
  EXPECT_EQ(welcome_action_answer(actions, {{"action", "set_default"}}),
            R"({"guide":false,"message":"Set as default handler","ok":true})");
}

TEST(WelcomeWindowTest, PageMessagesAndUrl) {
  using Kind = WelcomeMessageOutcome::Kind;
  const std::pair<std::string, WelcomeMessageOutcome> cases[] = {
      {"open:/tmp/a b.md", {Kind::open_document, "/tmp/a b.md"}},
      {"external:https://example.org/x", {Kind::external, "https://example.org/x"}},
      {"exit", {Kind::exit, ""}},
      {"anything else", {Kind::exit, ""}},
  };
  for (const auto& [message, expected] : cases) {
    const WelcomeMessageOutcome outcome = classify_welcome_message(message);
    EXPECT_EQ(outcome.kind, expected.kind) << message;
    EXPECT_EQ(outcome.argument, expected.argument) << message;
  }
  EXPECT_EQ(welcome_page_url(8858, true, WelcomeMode::welcome), "http://127.0.0.1:8858/?bound=1");
  // The settings parameter is added only in settings mode; bound is present in both, as 1 or 0.
  EXPECT_EQ(welcome_page_url(8860, false, WelcomeMode::settings), "http://127.0.0.1:8860/?bound=0&settings=1");
}

}  // namespace
}  // namespace quelto
