/*
 * Pins how environment variables steer the platform layer: the integrity level and packaging a
 * process reports, the debug port and the browser it picks. Each test sets variables through
 * ScopedEnv and asks again after a change, so the functions under test must read the environment
 * at each call and not keep an earlier answer.
 */
#include <gtest/gtest.h>

#include "platform/browser_runtime.h"
#include "platform/debug_port.h"
#include "platform/identity.h"
#include "support/scoped_env.h"

namespace quelto::platform {
namespace {

using testing::ScopedEnv;

TEST(Identity, MediumIntegrityUnlessATestSaysOtherwise) {
  ScopedEnv env{{"QUELTO_FAKE_INTEGRITY_RID", std::nullopt}, {"QUELTO_FAKE_PACKAGED", std::nullopt}};
  EXPECT_EQ(process_integrity_rid(), kMediumIntegrityRid);
  EXPECT_FALSE(is_packaged_app());
  env.set("QUELTO_FAKE_INTEGRITY_RID", "0x1000");
  EXPECT_EQ(process_integrity_rid(), 0x1000u);
  // Decimal text is read as well as hexadecimal: 12288 is 0x3000. Text that is no number gives no
  // value and does not fall back to medium.
  env.set("QUELTO_FAKE_INTEGRITY_RID", "12288");
  EXPECT_EQ(process_integrity_rid(), 0x3000u);
  env.set("QUELTO_FAKE_INTEGRITY_RID", "unreadable");
  EXPECT_EQ(process_integrity_rid(), std::nullopt);
  env.set("QUELTO_FAKE_PACKAGED", "1");
  EXPECT_TRUE(is_packaged_app());
}

TEST(DebugPort, OnlyAPortNumberIsAccepted) {
  EXPECT_EQ(parse_debug_port("9222"), 9222);
  EXPECT_EQ(parse_debug_port("1"), 1);
  EXPECT_EQ(parse_debug_port("65535"), 65535);
  // Zero comes back as a value, distinct from the nullopt of refused text.
  EXPECT_EQ(parse_debug_port("0"), 0);
  for (const char* refused : {"", "65536", "-1", "+9222", " 9222", "9222 ", "9222 --no-sandbox", "0x10", "99999999999"}) {
    EXPECT_EQ(parse_debug_port(refused), std::nullopt) << refused;
  }
  ScopedEnv env{{"QUELTO_DEBUG_PORT", "9333"}};
  EXPECT_EQ(debug_port_setting(), 9333);
  env.set("QUELTO_DEBUG_PORT", std::nullopt);
  EXPECT_EQ(debug_port_setting(), std::nullopt);
}

TEST(BrowserRuntime, TheChosenPathOrChromiumOnThePath) {
  testing::TempDir dir;
  const auto browser = dir.path() / "chromium";
  testing::write_file(browser, "#!/bin/sh\n");
  std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
  // Neither the missing folder nor the empty entry between the two colons may stop the search
  // before the last folder.
  ScopedEnv env{{"QUELTO_CHROMIUM", std::nullopt}, {"PATH", "/nonexistent::" + dir.path().string()}};
  EXPECT_EQ(find_browser_runtime(), browser);
  env.set("QUELTO_CHROMIUM", "/bin/true");
  EXPECT_EQ(find_browser_runtime(), std::filesystem::path("/bin/true"));
  env.set("QUELTO_CHROMIUM", (dir.path() / "missing").string());  // a chosen path is the only place
  EXPECT_EQ(find_browser_runtime(), std::nullopt);
  // Without an execute bit the file still exists but no longer counts as a browser.
  std::filesystem::permissions(browser, std::filesystem::perms::owner_read);
  env.set("QUELTO_CHROMIUM", std::nullopt);
  EXPECT_EQ(find_browser_runtime(), std::nullopt);
}

}  // namespace
}  // namespace quelto::platform
