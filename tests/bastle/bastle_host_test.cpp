/*
 * Tests how the host program sets up the bastle library: installing its parameters, deriving the
 * update folder and installer names, keeping its state in the application's configuration, and
 * cleaning the update folder. Environment variables and user folders are replaced for the length
 * of a scope. Tests that need no configuration file keep the state in a shared MemoryState, which
 * they can change directly.
 */
#include <gtest/gtest.h>

#include "bastle/lib/params.h"
#include "bastle_host/bastle_state_store.h"
#include "bastle_host/init_bastle.h"
#include "config/config_file.h"
#include "config/paths.h"
#include "support/bastle_params.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;

TEST(BastleParams, FirstInstallationWins) {
  auto memory = std::make_shared<testing::MemoryState>();
  // Must be the first installation in the process, because a later one returns false and changes
  // nothing.
  EXPECT_TRUE(bastle::install_bastle_params(testing::test_params("http://a", "first", memory)));
  EXPECT_FALSE(bastle::install_bastle_params(testing::test_params("http://b", "second", memory)));
  EXPECT_EQ(bastle::bastle_params().update_dir, "first");
  init_bastle();
  EXPECT_EQ(bastle::bastle_params().manifest_url, "http://a/api/latest.json");
}

TEST(BastleParams, UseBeforeInstallationStopsTheProgram) {
  // The statement runs in a child process that must end with this text on its error output, so the
  // wording of the message is part of the check.
  EXPECT_DEATH((void)bastle::bastle_params(), "bastle::init 未调用");
}

// An empty LOCALAPPDATA counts as unset and APPDATA takes over; with neither, the folder is
// relative to the working directory. The inner blocks restore the environment before the next case
// sets its own.
TEST(BastleParams, UpdateFolderFollowsTheDataFolders) {
  {
    testing::ScopedEnv env{{"LOCALAPPDATA", ""}, {"APPDATA", "/roaming"}};
    EXPECT_EQ(default_update_dir(), fs::path("/roaming/quelto/update"));
  }
  {
    testing::ScopedEnv env{{"LOCALAPPDATA", std::nullopt}, {"APPDATA", std::nullopt}};
    EXPECT_EQ(default_update_dir(), fs::path("./quelto/update"));
  }
  testing::ScopedEnv env{{"LOCALAPPDATA", "/local"}, {"APPDATA", "/roaming"}};
  const bastle::BastleParams params = make_bastle_params();
  EXPECT_EQ(bastle::installer_path(params, "2.0.32"), fs::path("/local/quelto/update/quelto-setup-pro-2.0.32.exe"));
  EXPECT_TRUE(params.installer_url_fn("2.0.32").starts_with(params.download_bases.front()));
  EXPECT_TRUE(params.installer_url_fn("2.0.32").ends_with("/quelto-setup-pro-2.0.32.exe"));
}

TEST(BastleParams, StoreEditionFollowsThePlatformsPackagedAnswer) {
  testing::ScopedEnv env{{"QUELTO_FAKE_PACKAGED", "1"}};
  EXPECT_TRUE(make_bastle_params().is_store_fn());
}

TEST(BastleStateStore, KeepsTheNineFieldsInTheConfiguration) {
  testing::TempUserFolders folders;
  const bastle::BastleStateStore store = config_state_store();
  EXPECT_EQ(store.load().last_update_check_ts, 0u);
  EXPECT_TRUE(store.load().feedback_pending_threads.empty());
  bastle::store_update_check(store, {.latest_version = "2.0.40", .url = "u", .changelog = "c", .setup_url = "s",
                                     .setup_sha256 = "h", .has_update = true});
  // Changes one field in place; the update fields saved just before must survive it, as the checks
  // below confirm.
  store.update([](bastle::BastleState& state) { state.feedback_seen_reply_ids = {"r1"}; });
  // Reads the configuration directly, proving that the store wrote there and not just to memory.
  const AppConfig config = load_config();
  EXPECT_EQ(config.update_available_version, "2.0.40");
  EXPECT_EQ(config.update_setup_sha256, "h");
  EXPECT_EQ(config.feedback_seen_reply_ids, std::vector<std::string>{"r1"});
  // With has_update false, the saved version becomes empty even though a version is passed in.
  // Feedback fields are untouched, and the time of the check remains set.
  bastle::store_update_check(store, {.latest_version = "2.0.31", .has_update = false});
  const bastle::BastleState cleared = store.load();
  EXPECT_EQ(cleared.update_available_version, "");
  EXPECT_EQ(cleared.update_url, "");
  EXPECT_EQ(cleared.feedback_seen_reply_ids, std::vector<std::string>{"r1"});
  EXPECT_GT(cleared.last_update_check_ts, 0u);
}

TEST(UpdateFolderCleanup, KeepsOnlyThePendingInstaller) {
  testing::TempDir dir;
  auto memory = std::make_shared<testing::MemoryState>();
  const auto params = testing::test_params("http://a", dir.path(), memory);
  const auto fill = [&] {
    for (const char* name : {"quelto-setup-pro-2.0.32.exe", "old.exe", "quelto-setup-pro-2.0.32.exe.part", "notes.txt"}) {
      testing::write_file(dir.path() / name, "x");
    }
  };
  fill();
  cleanup_update_folder(params);
  // With no pending version, complete installers stay and only the partial download is removed.
  EXPECT_TRUE(fs::exists(dir.path() / "old.exe"));
  EXPECT_FALSE(fs::exists(dir.path() / "quelto-setup-pro-2.0.32.exe.part"));
  // `params` shares this state object, so the next cleanup sees 2.0.32 as pending and removes the
  // other .exe. The text file stays in both rounds.
  memory->state.update_available_version = "2.0.32";
  fill();
  cleanup_update_folder(params);
  EXPECT_TRUE(fs::exists(dir.path() / "quelto-setup-pro-2.0.32.exe"));
  EXPECT_FALSE(fs::exists(dir.path() / "old.exe"));
  EXPECT_FALSE(fs::exists(dir.path() / "quelto-setup-pro-2.0.32.exe.part"));
  EXPECT_TRUE(fs::exists(dir.path() / "notes.txt"));
}

}  // namespace
}  // namespace quelto
