/*
 * Checks that the extension state file keeps every change and survives damage. Changes go through
 * update_ext_state, which hands the current state to a callback and writes the result, and the
 * tests then read the file, its ".last-good" copy and its neighbours. They cover writers in
 * several processes, files that are cut off or have the wrong shape, links, unreadable files and a
 * held lock. Throughout, an extension the user turned off must not come back on because the file
 * was damaged.
 */
#include "extensions/ext_state_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "config/paths.h"
#include "extensions/ext_manifest.h"
#include "support/held_lock.h"
#include "support/run_binary.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Does two jobs: its presence marks a worker process, and its value is the number of changes to
// make.
constexpr const char* kBumpsVariable = "QUELTO_EXT_STATE_BUMPS";

// One change: the counter setting "n" of the extension "a" goes up by one.
void bump_counter() {
  // The old value is read inside the callback, from the state being changed. Reading it beforehand
  // would let another process write in between, and one of the two changes would be lost.
  ASSERT_TRUE(update_ext_state([](ExtState& state) {
    auto& settings = ext_entry_for_change(state, "a").settings;
    const auto found = settings.find("n");
    settings["n"] = found == settings.end() ? 1 : found->second.get<int>() + 1;
  }));
}

int stored_counter() {
  const ExtEntry entry = ext_entry_or_default(load_ext_state(), "a");
  const auto found = entry.settings.find("n");
  return found == entry.settings.end() ? 0 : found->second.get<int>();
}

// Not a test of its own: the body of the other processes of the test below, which start this binary
// with the variable set.
TEST(ExtStateWorker, DISABLED_BumpsTheCounter) {
  const char* bumps = std::getenv(kBumpsVariable);
  // Without the variable, a run that includes disabled tests skips this one and leaves the state
  // file alone.
  if (bumps == nullptr) GTEST_SKIP();
  for (int i = 0; i < std::atoi(bumps); ++i) bump_counter();
}

class ExtStateFile : public ::testing::Test {
 protected:
  testing::TempUserFolders folders;
  // Initialised after folders, so the path is worked out once the temporary folders are in place.
  const fs::path file = plugins_state_path();
};

TEST_F(ExtStateFile, ChangesFromTwoProcessesAndThisOneAllLand) {
  constexpr int kBumps = 20;
  // The children get the same user folders as this process, so all three write to one state file.
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"APPDATA", folders.roaming().string()},
      {"LOCALAPPDATA", folders.local().string()},
      {"USERPROFILE", folders.profile().string()},
      {"QUELTO_PLATFORM", "fake"},
      {kBumpsVariable, std::to_string(kBumps)},
  };
  // The worker's name starts with DISABLED_, so the filter alone would not run it.
  const std::vector<std::string> arguments = {"--gtest_filter=ExtStateWorker.*", "--gtest_also_run_disabled_tests"};
  // The path of the running test binary, read from Linux's /proc.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  // Sized before the threads start: each thread keeps a reference to its own element, which a
  // growing vector would invalidate.
  std::vector<testing::BinaryRun> runs(2);
  std::vector<std::thread> others;
  for (auto& run : runs) {
    others.emplace_back([&] { run = testing::run_binary(self, arguments, environment, folders.local().parent_path()); });
  }
  for (int i = 0; i < kBumps; ++i) bump_counter();
  for (auto& other : others) other.join();
  for (const auto& run : runs) ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  // Two children and this process with 20 changes each make 60; a lost change would give a smaller
  // number.
  EXPECT_EQ(stored_counter(), 3 * kBumps);
}

TEST_F(ExtStateFile, MissingKeysReadAsDefaultsAndTheNextChangeWritesThemAll) {
  write_file(file, "[]");
  EXPECT_TRUE(load_ext_state().plugins.empty());
  write_file(file, R"({"plugins":{"a":{}},"extra":1})");
  const ExtState state = load_ext_state();
  EXPECT_EQ(state.version, 1u);
  EXPECT_TRUE(ext_entry_or_default(state, "a").enabled);
  EXPECT_EQ(state.store_checked_at, 0u);

  ASSERT_TRUE(update_ext_state([](ExtState& changed) { ext_entry_for_change(changed, "b").enabled = false; }));
  // Compared as exact text to pin the key order and the indentation. "a" was stored empty and is
  // now written out in full, and the unknown key "extra" is gone.
  EXPECT_EQ(read_file(file), R"({
  "version": 1,
  "plugins": {
    "a": {
      "enabled": true,
      "settings": {},
      "last_error": "",
      "installed_at": 0,
      "installed_version": "",
      "installed_sha256": "",
      "revoked": ""
    },
    "b": {
      "enabled": false,
      "settings": {},
      "last_error": "",
      "installed_at": 0,
      "installed_version": "",
      "installed_sha256": "",
      "revoked": ""
    }
  },
  "inbound": null,
  "store_checked_at": 0
})");
}

TEST_F(ExtStateFile, AChangeThatChangesNothingWritesNothing) {
  ASSERT_TRUE(update_ext_state([](ExtState& state) { ext_entry_for_change(state, "a").installed_at = 5; }));
  const auto written = fs::last_write_time(file);
  // Moved back an hour so that a rewrite would show even where file times are coarse.
  fs::last_write_time(file, written - std::chrono::hours(1));
  // "enabled" is already true by default, so the state stays equal and the file must not be
  // touched.
  ASSERT_TRUE(update_ext_state([](ExtState& state) { ext_entry_for_change(state, "a").enabled = true; }));
  EXPECT_EQ(fs::last_write_time(file), written - std::chrono::hours(1));
}

TEST_F(ExtStateFile, UnparsableFilesReadAsDefaultsAndAreKeptAsideBeforeTheyAreReplaced) {
  // The first text is JSON that breaks off, the second is whole but has text where a boolean
  // belongs.
  for (const char* content : {R"({"plugins":{"a":{"enabled":tr)", R"({"plugins":{"a":{"enabled":"yes"}}})"}) {
    SCOPED_TRACE(content);
    // Clears the whole folder, so that neither a last good copy nor a file kept aside is left from
    // the round before.
    fs::remove_all(file.parent_path());
    write_file(file, content);
    EXPECT_TRUE(load_ext_state().plugins.empty());
    ASSERT_TRUE(update_ext_state([](ExtState& state) { ext_entry_for_change(state, "a").enabled = false; }));
    EXPECT_FALSE(ext_entry_or_default(load_ext_state(), "a").enabled);
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
      if (entry.path().filename().string().starts_with("plugins-state.json.corrupt-")) kept.push_back(read_file(entry.path()));
    }
    // Exactly one file is kept, with the damaged bytes unchanged.
    EXPECT_EQ(kept, std::vector<std::string>{content});
  }
}

// What the page runs of the installed extensions, by id.
std::vector<std::string> running_ids() {
  std::vector<std::string> ids;
  for (const ExtManifest& ext : scan_installed_exts()) {
    const ExtEntry entry = ext_entry_or_default(load_ext_state(), ext.id);
    // An extension without an entry gets the defaults and so counts as running, which is why
    // losing the file could turn things back on.
    if (entry.enabled && entry.revoked.empty()) ids.push_back(ext.id);
  }
  return ids;
}

TEST_F(ExtStateFile, ADamagedFileReadsAsItsLastGoodCopyElseWithEveryExtensionOff) {
  for (const char* id : {"on", "off", "revoked"})
    write_file(plugins_dir() / id / "plugin.json", std::string(R"({"id":")") + id + R"(","version":"1.0"})");
  ASSERT_TRUE(update_ext_state([](ExtState& state) {
    ext_entry_for_change(state, "on").installed_version = "1.0";
    ext_entry_for_change(state, "off").enabled = false;
    ext_entry_for_change(state, "revoked").revoked = "malware";
  }));
  const std::string good = read_file(file);
  ASSERT_EQ(running_ids(), std::vector<std::string>{"on"});
  fs::path last_good = file;
  last_good += ".last-good";
  // A successful change leaves a copy with the same bytes as the state file.
  EXPECT_EQ(read_file(last_good), good);

  const struct {
    const char* damage;
    const char* last_good;  // nullptr: none
    std::vector<std::string> running;
    std::string installed_version;
  } cases[] = {
      {R"({"plugins":{"off":{"enabled":tr)", "kept", {"on"}, "1.0"},
      {"", "kept", {"on"}, "1.0"},
      {R"({"plugins":{"off":{"enabled":tr)", nullptr, {}, ""},
      {"\x01", R"({"plugins":)", {}, ""},  // a damaged copy helps no more than none
      // JSON of another shape is as damaged as no JSON: its defaults would turn "off" back on.
      {"[]", "kept", {"on"}, "1.0"},
      {R"({"plugins":{"off":[]}})", "kept", {"on"}, "1.0"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.damage);
    write_file(file, test.damage);
    // Removed each round because the change at the end of the round before wrote a new copy.
    fs::remove(last_good);
    // "kept" is a marker for the good text saved above; any other text is written as it stands.
    if (test.last_good != nullptr) write_file(last_good, std::string(test.last_good) == "kept" ? good : test.last_good);
    EXPECT_EQ(running_ids(), test.running);
    EXPECT_EQ(ext_entry_or_default(load_ext_state(), "on").installed_version, test.installed_version);
    // The next change starts from what the file read as: what was off stays off.
    ASSERT_TRUE(update_ext_state([](ExtState& state) { ext_entry_for_change(state, "on").enabled = true; }));
    // In the rows without a copy this change is what turns "on" back on, while "off" and "revoked"
    // stay out.
    EXPECT_EQ(running_ids(), std::vector<std::string>{"on"});
    // The repaired state becomes the new last good copy.
    EXPECT_EQ(read_file(last_good), read_file(file));
  }
  // Installed after the damage was repaired: on, as every new extension.
  write_file(plugins_dir() / "new" / "plugin.json", R"({"id":"new"})");
  EXPECT_EQ(running_ids(), (std::vector<std::string>{"new", "on"}));
}

TEST_F(ExtStateFile, TheLastGoodCopyReplacesALinkInItsPlaceAndLeavesWhatItNames) {
  const fs::path users_file = folders.profile() / "notes.md";
  write_file(users_file, "the user's own words");
  fs::path last_good = file;
  last_good += ".last-good";
  fs::create_directories(file.parent_path());
  // Writing through this link would overwrite the user's notes, so the copy has to take the link's
  // place instead.
  fs::create_symlink(users_file, last_good);
  ASSERT_TRUE(update_ext_state([](ExtState& state) { ext_entry_for_change(state, "a").enabled = false; }));
  EXPECT_EQ(read_file(users_file), "the user's own words");
  EXPECT_FALSE(fs::is_symlink(last_good));
  EXPECT_EQ(read_file(last_good), read_file(file));
}

TEST_F(ExtStateFile, AStateFileThatCannotBeReadIsLeftAloneAndTheChangeFails) {
  // A folder in the file's place reads with an error other than "missing", for root as well.
  fs::create_directories(file);
  write_file(file / "kept", "x");
  const auto changed = update_ext_state([](ExtState& state) { ext_entry_for_change(state, "a").enabled = false; });
  EXPECT_FALSE(changed);
  EXPECT_EQ(read_file(file / "kept"), "x");
  // The failed change must not leave its temporary file behind either.
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
  }
}

TEST_F(ExtStateFile, WaitsForAnotherInstancesLockThenGoesOn) {
  fs::create_directories(file.parent_path());
  fs::path lock = file;
  lock += ".lock";
  testing::LockHeldByOtherProcess other(lock);
  // Makes sure the other process has the lock before the clock starts; otherwise the wait could be
  // missed.
  ASSERT_TRUE(other.holding());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(update_ext_state([](ExtState& state) { ext_entry_for_change(state, "a").enabled = false; }));
  // A change that ignored the lock would return almost at once. The bound shows that the call
  // waited, and the check below that its change still landed.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_FALSE(ext_entry_or_default(load_ext_state(), "a").enabled);
}

}  // namespace
}  // namespace quelto
