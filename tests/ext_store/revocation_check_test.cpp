#include "ext_store/revocation_check.h"

#include <gtest/gtest.h>

#include <string>

#include "config/paths.h"
#include "extensions/ext_state_file.h"
#include "i18n/i18n.h"
#include "support/scoped_env.h"
#include "support/stand_in_store.h"
#include "util/unix_time.h"

namespace quelto {
namespace {

using nlohmann::json;
using testing::raw_answer;

// Sets Chinese for the whole test, which decides the reason stored for a revoked extension, and
// goes back to English afterwards because the language outlives the fixture.
class RevocationCheck : public ::testing::Test {
 protected:
  RevocationCheck() { set_language(Language::zh_cn); }
  ~RevocationCheck() override { set_language(Language::en); }

  // Writes the folder's plugin.json only. The extension state is not touched, so a test can let
  // the two disagree.
  static void install(const std::string& id, const std::string& version) {
    testing::write_file(plugins_dir() / id / "plugin.json", json{{"id", id}, {"version", version}}.dump());
  }

  static std::string checked() {
    ::testing::internal::CaptureStderr();
    run_ext_revocation_check();
    return ::testing::internal::GetCapturedStderr();
  }

  testing::TempUserFolders folders;
  testing::StandInStore store;
};

// The limit is 21,600 seconds, six hours, and counts as due when exactly reached. A last check
// ahead of the clock is not due, so the subtraction must not wrap around; zero is due.
TEST(RevocationCheckDue, AfterSixHoursOnly) {
  const std::uint64_t now = 1'000'000;
  EXPECT_FALSE(revocation_check_due(now - 21'599, now));
  EXPECT_TRUE(revocation_check_due(now - 21'600, now));
  EXPECT_FALSE(revocation_check_due(now + 5, now));
  EXPECT_TRUE(revocation_check_due(0, now));
}

TEST_F(RevocationCheck, DisablesRevokedExtensionsOnceAndStampsTheCheck) {
  install("bad", "1.1");
  install("fine", "1.0");
  install("lifted", "2.0");
  ASSERT_TRUE(update_ext_state([](ExtState& state) {
    ext_entry_for_change(state, "bad").installed_version = "1.0";  // the folder was changed by hand to 1.1
    ExtEntry& lifted = ext_entry_for_change(state, "lifted");
    lifted.enabled = false;
    lifted.revoked = "old reason";
  }));
  // bad is revoked at 1.1, the version in its folder, although the state says 1.0. fine is at 1.0
  // and only 0.9 is revoked, so it stays on. lifted is no longer listed: its reason is cleared,
  // but it stays off.
  store.set_index(json::array(), json::array({{{"id", "bad"}, {"versions", {"1.1"}}, {"reason", {{"zh-CN", "有害"}, {"en", "harmful"}}}},
                                              {{"id", "fine"}, {"versions", {"0.9"}}}}));
  // Taken before the check, so the stamp can only be equal or later, even if a second passes in
  // between.
  const std::uint64_t before = now_unix_secs();
  EXPECT_EQ(checked(), "[ext] 撤回名单生效，3 处变更\n");
  ExtState state = load_ext_state();
  EXPECT_GE(state.store_checked_at, before);
  EXPECT_FALSE(state.plugins["bad"].enabled);
  EXPECT_EQ(state.plugins["bad"].revoked, "有害");
  EXPECT_TRUE(state.plugins["fine"].enabled);
  EXPECT_EQ(state.plugins["lifted"].revoked, "");
  EXPECT_FALSE(state.plugins["lifted"].enabled) << "turning it on again is the user's choice";

  EXPECT_EQ(checked(), "") << "nothing changes a second time";
}

TEST_F(RevocationCheck, LogsAFailedFetchOrParseAndKeepsTheLastCheckTime) {
  // A recognisable time that both failures below must leave as it is, so that a failed check is
  // not counted as done.
  ASSERT_TRUE(update_ext_state([](ExtState& state) { state.store_checked_at = 42; }));
  store.answer(store.current_index_path(), raw_answer(502, ""));
  EXPECT_TRUE(checked().starts_with("[ext] 索引拉取失败，撤回自检跳过: status: "));
  store.answer_bytes(store.current_index_path(), R"({"v":2})");
  EXPECT_EQ(checked(), "[ext] 索引解析失败，撤回自检跳过: bad-schema: v=2\n");
  EXPECT_EQ(load_ext_state().store_checked_at, 42u);
}

TEST_F(RevocationCheck, StartSkipsWithinSixHoursOfTheLastCheck) {
  // The start runs once per process: this is the only test that calls it.
  ASSERT_TRUE(update_ext_state([](ExtState& state) { state.store_checked_at = now_unix_secs() - 21'000; }));
  ::testing::internal::CaptureStderr();
  // The state says 21,000 seconds ago, which leaves 600 seconds to the limit, so a slow test run
  // does not tip it over. No request may reach the store.
  start_plugin_revocation_check();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[ext] 距上次插件索引检查不足 6h，跳过撤回自检\n");
  EXPECT_EQ(store.count(store.current_index_path()), 0);
}

}  // namespace
}  // namespace quelto
