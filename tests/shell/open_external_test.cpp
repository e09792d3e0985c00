/*
 * Checks which addresses count as external and which navigations the view may follow.
 * is_external_address is tried on a plain table, while handle_navigation runs on the fake
 * platform, whose journal shows what was handed to the system browser.
 */
#include "shell/messages/open_external.h"

#include <gtest/gtest.h>

#include "shell/tabs/document_switch.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

// Schemes match in either case, but the prefix must be complete and at the very start: one slash
// after "https:" or a leading space is enough to refuse.
TEST(OpenExternal, OnlyWebAndMailAddressesLeaveTheProgram) {
  const struct {
    const char* url;
    bool external;
  } cases[] = {
      {"https://example.org/a?b=1", true},
      {"http://127.0.0.1:9/", true},
      {"HTTPS://EXAMPLE.ORG", true},
      {"MailTo:someone@example.org", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://example.org", false},
      {"https:/example.org", false},
      {" https://example.org", false},
      {"/usr/bin/xterm", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_external_address(c.url), c.external) << c.url;
}

// Only a person's click sends an outside address to the system browser; the view itself stays on
// its root page either way.
TEST(HandleNavigation, OnlyAPersonsClickOpensTheSystemBrowser) {
  testing::TempDir dir;
  const auto journal = dir.path() / "journal.jsonl";
  testing::ScopedEnv env{{"QUELTO_PLATFORM", "fake"}, {"QUELTO_PLATFORM_JOURNAL", journal.string()}};
  const std::string base = "http://127.0.0.1:8858";
  // `allowed` is the return value, whether the view itself may load the address. Sharing the base
  // is not enough: /_static/x is refused even on a click.
  const struct {
    const char* url;
    bool by_person;
    bool allowed;
  } cases[] = {
      {"https://example.org/refresh", false, false}, {"http://127.0.0.1:9/form", false, false},
      {"http://127.0.0.1:8858/?tab=2", false, true}, {"http://127.0.0.1:8858/_static/x", true, false},
      {"javascript:alert(1)", true, false},          {"https://example.org/clicked", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(handle_navigation(base, {.url = c.url, .user_initiated = c.by_person}), c.allowed) << c.url;
  }
  // Read once after the loop, so the two absent addresses are checked against the entries of all
  // the rows.
  const std::string lines = testing::read_file(journal);
  EXPECT_NE(lines.find("https://example.org/clicked"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("refresh"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("/form"), std::string::npos) << lines;
}

}  // namespace
}  // namespace quelto
