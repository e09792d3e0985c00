/*
 * Exercises update_config(), which reads the configuration, lets a callback change the record and
 * saves it, under the lock file where that can be had. The tests look at the file afterwards to
 * see which changes survived threads, another lock holder, nesting and damaged files. A missing or
 * busy lock does not stop a transaction, but a file that cannot be read does. undismiss_engine()
 * is tested as a change to the same file.
 */
#include "config/config_transaction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "config/config_file.h"
#include "config/config_lock.h"
#include "config/paths.h"
#include "support/held_lock.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

using testing::read_file;
using testing::TempUserFolders;
using testing::write_file;

class ConfigTransactionTest : public ::testing::Test {
 protected:
  TempUserFolders folders_;
  const std::filesystem::path file_ = config_file_path();
};

TEST_F(ConfigTransactionTest, ConcurrentChangesAllLand) {
  constexpr int kRounds = 25;
  // The member pointer lets each thread count up its own field. If two transactions overlapped,
  // the later save would put back an old value of the other field, and a total would end below 25.
  const auto bump = [](std::uint32_t AppConfig::*field) {
    for (int i = 0; i < kRounds; ++i) {
      // A failed ASSERT returns only from this lambda, so both threads can still be joined.
      ASSERT_TRUE(update_config([field](AppConfig& config) { ++(config.*field); }));
    }
  };
  std::thread widths(bump, &AppConfig::window_width);
  std::thread heights(bump, &AppConfig::window_height);
  widths.join();
  heights.join();
  const AppConfig config = load_config();
  EXPECT_EQ(config.window_width, kRounds);
  EXPECT_EQ(config.window_height, kRounds);
}

TEST_F(ConfigTransactionTest, GoesOnWithoutTheLockThatAnotherInstanceHolds) {
  ASSERT_TRUE(update_config([](AppConfig& config) { config.editor = "before"; }));
  // The lock is held from outside for the rest of the test, so the next update cannot get it by
  // waiting.
  testing::LockHeldByOtherProcess other(config_lock_path());
  ASSERT_TRUE(other.holding());

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(update_config([](AppConfig& config) { config.theme = "dark"; }));
  const auto waited = std::chrono::steady_clock::now() - start;

  EXPECT_GE(waited, std::chrono::milliseconds(1900));  // it waited for the lock before giving up
  const ConfigFileRead read = read_config_file();
  ASSERT_EQ(read.state, StateFileState::loaded);
  // The change made without the lock still starts from the stored record, so the earlier editor
  // value is kept.
  EXPECT_EQ(read.record.editor, "before");
  EXPECT_EQ(read.record.theme, "dark");
  EXPECT_EQ(read_file(config_lock_path()), "");
}

TEST_F(ConfigTransactionTest, FirstTransactionCreatesTheFolderTheNextTheLockFile) {
  // The folder does not exist yet, so there is no place for a lock file and this first update runs
  // without one. Its save creates the folder, and the second update can then create the lock file.
  ASSERT_TRUE(update_config([](AppConfig& config) { config.editor = "code"; }));
  EXPECT_EQ(load_config().editor, "code");
  EXPECT_FALSE(std::filesystem::exists(config_lock_path()));

  ASSERT_TRUE(update_config([](AppConfig& config) { config.md_font = "Serif"; }));
  EXPECT_TRUE(std::filesystem::exists(config_lock_path()));
  EXPECT_EQ(read_file(config_lock_path()), "");
  EXPECT_EQ(load_config().md_font, "Serif");
}

TEST_F(ConfigTransactionTest, NestedTransactionChangesTheEnclosingRecord) {
  ASSERT_TRUE(update_config([](AppConfig& config) {
    config.editor = "outer";
    // The inner call works on the outer call's record, including changes not yet saved. With a
    // copy read from the file, it would miss "outer", and the outer save would then overwrite
    // "light".
    EXPECT_TRUE(update_config([](AppConfig& inner) {
      EXPECT_EQ(inner.editor, "outer");
      inner.theme = "light";
    }));
    config.md_font = "after";
  }));
  const AppConfig config = load_config();
  EXPECT_EQ(config.editor, "outer");
  EXPECT_EQ(config.theme, "light");
  EXPECT_EQ(config.md_font, "after");
}

TEST_F(ConfigTransactionTest, CorruptFileIsKeptAsideBeforeItIsReplaced) {
  const std::string corrupt = R"({"editor": "a", "editor": "b"})";
  write_file(file_, corrupt);
  EXPECT_EQ(load_config().editor, "");
  EXPECT_EQ(read_file(file_), corrupt);  // reading alone never replaces it

  // The first update that has to write moves on from the defaults, but keeps the damaged text
  // under a new name beside the file.
  ASSERT_TRUE(update_config([](AppConfig& config) { config.theme = "dark"; }));
  EXPECT_EQ(load_config().theme, "dark");
  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path())) {
    if (entry.path().filename().string().starts_with("config.json.corrupt-")) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_file(kept[0]), corrupt);
  // The rest of the name is a time in Unix seconds. The check below allows five seconds between
  // making the name and reading the clock.
  const auto seconds = std::stoll(kept[0].filename().string().substr(std::string("config.json.corrupt-").size()));
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_LE(std::abs(now - seconds), 5);
}

TEST_F(ConfigTransactionTest, UnreadableFileIsNotReplaced) {
  // A folder that is not empty stands where the file should be, so any attempt to replace it would
  // show.
  std::filesystem::create_directories(file_ / "inside");
  bool ran = false;
  const auto result = update_config([&](AppConfig&) { ran = true; });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Is a directory");
  // The callback must not run when the read fails, so its side effects cannot happen for a change
  // that is never saved.
  EXPECT_FALSE(ran);
  EXPECT_TRUE(std::filesystem::is_directory(file_ / "inside"));

  undismiss_engine("mermaid");  // the failure stays silent
  EXPECT_TRUE(std::filesystem::is_directory(file_ / "inside"));
}

TEST_F(ConfigTransactionTest, UndismissEngineRemovesEveryExactEntryAndAlwaysSaves) {
  write_file(file_, R"({"hard_soft_breaks_set":true,"ui":{"engine_prompt_dismissed":["mermaid","katex","mermaid"]}})");
  // Matching respects letter case, so this removes nothing, yet the file is still written again.
  undismiss_engine("Mermaid");
  EXPECT_EQ(load_config().ui.engine_prompt_dismissed, (std::vector<std::string>{"mermaid", "katex", "mermaid"}));
  EXPECT_NE(read_file(file_).find("\n  \"md_backup\""), std::string::npos);  // saved, so pretty now

  // Both "mermaid" entries go in one call, and the entry between them stays.
  undismiss_engine("mermaid");
  EXPECT_EQ(load_config().ui.engine_prompt_dismissed, std::vector<std::string>{"katex"});
}

}  // namespace
}  // namespace quelto
