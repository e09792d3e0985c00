/*
 * Checks which folder a process gets for its web view profile, which left-over profiles are
 * deleted on the way, and when the developer tools are on. Other processes are played by two
 * callbacks, one claiming slot names and one telling whether a process lives, so a single test
 * process covers them all. The folder variables point into a temporary folder wherever files are
 * touched.
 */
#include "shell/window/webview_data_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// Named mutexes of other processes: the names in `held` exist already.
SlotMutex slots_held_by_others(std::set<std::string> held) {
  // True means the name was free and is now taken, false that another process holds it. The set is
  // moved into the closure, which outlives this call.
  return [held = std::move(held)](std::string_view name) -> std::expected<bool, std::string> {
    return !held.contains(std::string(name));
  };
}

bool nobody_alive(long) { return false; }

TEST(WebViewDataDir, EachProcessTakesTheFirstFreeSlot) {
  TempDir dir;
  ScopedEnv env{{"LOCALAPPDATA", dir.path().string()}};
  const fs::path base = dir.path() / "quelto" / "WebView2";
  EXPECT_EQ(webview_base_dir(), base);
  // The first slot is the base folder itself, the second is instances/2, and with all
  // kWebViewSlots names held the process id names a temporary folder.
  EXPECT_EQ(webview_user_data_dir(slots_held_by_others({}), nobody_alive), base);
  EXPECT_EQ(webview_user_data_dir(slots_held_by_others({"Local\\quelto-inst-1"}), nobody_alive),
            base / "instances" / "2");
  std::set<std::string> all;
  for (int slot = 1; slot <= kWebViewSlots; ++slot) all.insert("Local\\quelto-inst-" + std::to_string(slot));
  EXPECT_EQ(webview_user_data_dir(slots_held_by_others(all), nobody_alive),
            base / ("temp-" + std::to_string(getpid())));
}

TEST(WebViewDataDir, TemporaryProfilesOfEndedProcessesAreRemoved) {
  TempDir dir;
  ScopedEnv env{{"LOCALAPPDATA", dir.path().string()}};
  const fs::path base = dir.path() / "quelto" / "WebView2";
  // The inner folder leaves none of them empty, so removal has to be recursive.
  for (const char* name : {"temp-111", "temp-222", "temp-x", "instances"}) fs::create_directories(base / name / "Default");
  // Called for its side effect: choosing a folder also clears the ended processes' ones.
  webview_user_data_dir(slots_held_by_others({}), [](long pid) { return pid == 222; });
  EXPECT_FALSE(fs::exists(base / "temp-111"));
  EXPECT_TRUE(fs::exists(base / "temp-222")) << "its process still runs";
  // "x" is no process id, so no living process can keep this folder.
  EXPECT_FALSE(fs::exists(base / "temp-x"));
  EXPECT_TRUE(fs::exists(base / "instances"));
}

TEST(WebViewDataDir, BaseFolderFallsBackThroughTheUserFolders) {
  struct Case {
    // nullopt unsets a variable and "" sets it to nothing; the first row shows that an empty one
    // is passed over as well.
    std::optional<std::string> local, roaming, profile;
    fs::path base;
  };
  const Case cases[] = {
      {"", "/r", "/p", "/r/quelto/WebView2"},
      {std::nullopt, std::nullopt, "/p", "/p/quelto/WebView2"},
      {std::nullopt, std::nullopt, std::nullopt, "./quelto/WebView2"},
  };
  for (const Case& each : cases) {
    ScopedEnv env{{"LOCALAPPDATA", each.local}, {"APPDATA", each.roaming}, {"USERPROFILE", each.profile}};
    EXPECT_EQ(webview_base_dir(), each.base);
  }
}

TEST(WebViewDataDir, DevToolsOnlyForOneOrTrue) {
  for (const auto& [value, enabled] : std::initializer_list<std::pair<std::optional<std::string>, bool>>{
           {"1", true}, {"TRUE", true}, {"True", true}, {"yes", false}, {"", false}, {std::nullopt, false}}) {
    ScopedEnv env{{"QUELTO_DEVTOOLS", value}};
    EXPECT_EQ(devtools_enabled(), enabled) << value.value_or("unset");
  }
}

}  // namespace
}  // namespace quelto
