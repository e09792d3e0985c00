/*
 * Runs show_startup_failure on the fake platform and reads the journal to see what it did. An
 * ordinary error ends in a message box. A WebView2 failure first moves the profile folder aside
 * and starts the program again with QUELTO_UDF_RESET set; with that flag already set, the error is
 * shown instead.
 */
#include "shell/run/startup_failure.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "shell/window/webview_data_dir.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// A journal that was never written gives an empty list, because the first getline fails.
std::vector<nlohmann::json> journal_of(const fs::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// Members are initialised in the order they are declared: journal needs home, and env needs both
// folders and journal, so they cannot be reordered.
struct StartupFailureFixture : ::testing::Test {
  TempDir home, mutexes;
  fs::path journal = home.path() / "journal.jsonl";
  ScopedEnv env{{"QUELTO_PLATFORM", "fake"},
                {"QUELTO_PLATFORM_JOURNAL", journal.string()},
                {"QUELTO_PLATFORM_MUTEX_DIR", mutexes.path().string()},
                {"APPDATA", (home.path() / "roaming").string()},
                {"LOCALAPPDATA", (home.path() / "local").string()},
                {"LANG", "en_US.UTF-8"},
                {"LC_ALL", "en_US.UTF-8"},
                {"QUELTO_UDF_RESET", std::nullopt}};

  // Gives the first message box, or a JSON null if none was shown; callers check for null before
  // they read its members.
  nlohmann::json message_box() {
    for (const auto& line : journal_of(journal))
      if (line["service"] == "dialog" && line["call"] == "message_box") return line;
    return nullptr;
  }
};

TEST_F(StartupFailureFixture, AnOrdinaryErrorIsShownWithItsText) {
  ::testing::internal::CaptureStderr();
  show_startup_failure("cannot bind");
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error: cannot bind\n"), std::string::npos);
  const auto box = message_box();
  ASSERT_FALSE(box.is_null());
  EXPECT_EQ(box["caption"], "quelto failed to start");
  EXPECT_EQ(box["text"], "quelto could not start:\ncannot bind");
}

TEST_F(StartupFailureFixture, ADamagedProfileIsMovedAsideAndTheProgramStartsOnceMore) {
  const fs::path profile = cached_webview_data_dir();
  fs::create_directories(profile);
  // The call ends its process, so it runs in a child. The parent sees only what is left on disk,
  // which is why the checks below look at folders and the journal.
  EXPECT_EXIT(show_startup_failure("WebView2 environment failed"), ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(profile));
  int moved = 0;
  for (const auto& entry : fs::directory_iterator(profile.parent_path()))
    if (entry.path().filename().string().starts_with(profile.filename().string() + ".broken-")) ++moved;
  EXPECT_EQ(moved, 1);
  bool restarted = false;
  // The new process must carry the flag, since that is what tells it a repair has been tried.
  for (const auto& line : journal_of(journal))
    if (line["service"] == "process" && line["call"] == "spawn") restarted = line["env"]["QUELTO_UDF_RESET"] == "1";
  EXPECT_TRUE(restarted);
  EXPECT_TRUE(message_box().is_null());
}

TEST_F(StartupFailureFixture, AfterOneRepairTheErrorIsShownWithTheResetNote) {
  // Stands for the restarted program. Without this stop, a failure that lasts would move the
  // profile and restart again and again.
  env.set("QUELTO_UDF_RESET", "1");
  show_startup_failure("WebView2 environment failed");
  const auto box = message_box();
  ASSERT_FALSE(box.is_null());
  const std::string text = box["text"];
  // The text ends in a bracketed note, set off from the error by an empty line; only its opening
  // bracket is checked.
  EXPECT_TRUE(text.starts_with("The browser engine (WebView2) failed to initialize:\nWebView2 environment failed\n\n("))
      << text;
}

}  // namespace
}  // namespace quelto
