/*
 * Runs install_sample against temporary user folders and compares what it reports with what is on
 * disk. The tests cover a first install, a repeated one, a repair and a folder that already holds
 * another version. Expected file contents come from the embedded assets, while the extension state
 * is read back through load_ext_state.
 */
#include "extensions/sample_extension.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/paths.h"
#include "embedded_assets.h"
#include "extensions/ext_manifest.h"
#include "extensions/ext_state_file.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class SampleExtension : public ::testing::Test {
 protected:
  // Must stay above dir: members are initialised in declaration order, and plugins_dir() has to
  // run while the temporary folders are in place.
  testing::TempUserFolders folders;
  const fs::path dir = plugins_dir() / "diary";
};

TEST_F(SampleExtension, InstallsAValidExtensionAndRecordsIt) {
  // Seeds stale values first; otherwise the checks for empty fields below would pass even if the
  // install left the entry alone.
  ASSERT_TRUE(update_ext_state([](ExtState& state) {
    ExtEntry& entry = ext_entry_for_change(state, "diary");
    entry.enabled = false;
    entry.revoked = "withdrawn";
    entry.last_error = "boom";
    entry.installed_sha256 = "abc";
    entry.settings["diaryDir"] = "/journal";
  }));
  const auto install = install_sample();
  ASSERT_TRUE(install);
  EXPECT_FALSE(install->kept);
  EXPECT_EQ(install->dir, dir);
  EXPECT_EQ(install->created, (Names{"plugin.json", "main.js", "i18n.json", "calendar.css", "icon.svg"}));
  EXPECT_TRUE(install->updated.empty());

  const auto manifest = installed_manifest("diary");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(plugin_manifest_version(*manifest), "1.3.1");
  EXPECT_EQ(plugin_display_name(*manifest, "en"), "Diary");
  EXPECT_TRUE(plugin_can_open(*manifest));
  EXPECT_EQ(plugin_fs_permission(*manifest).dirs, Names{"~/Documents/Diary"});
  EXPECT_TRUE(plugin_fs_permission(*manifest).writable);

  const ExtEntry entry = ext_entry_or_default(load_ext_state(), "diary");
  EXPECT_TRUE(entry.enabled);
  EXPECT_EQ(entry.revoked, "");
  EXPECT_EQ(entry.last_error, "");
  EXPECT_EQ(entry.installed_sha256, "");
  EXPECT_EQ(entry.installed_version, "1.3.1");
  EXPECT_GT(entry.installed_at, 0u);
  EXPECT_EQ(entry.settings.at("diaryDir"), "/journal") << "the user's settings stay";
  for (const char* name : {"plugin.json", "main.js", "i18n.json", "calendar.css", "icon.svg"}) {
    EXPECT_EQ(testing::read_file(dir / name), *find_embedded_asset(std::string("extensions/diary/") + name)) << name;
  }
}

TEST_F(SampleExtension, RewritesOnlyWhatDiffers) {
  ASSERT_TRUE(install_sample());
  const auto again = install_sample();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->created.empty());
  EXPECT_TRUE(again->updated.empty());

  // One edited and one deleted file in the same run show that a rewrite is reported under updated
  // and a missing file under created.
  testing::write_file(dir / "main.js", "// edited");
  fs::remove(dir / "icon.svg");
  const auto repaired = install_sample();
  ASSERT_TRUE(repaired);
  EXPECT_EQ(repaired->created, Names{"icon.svg"});
  EXPECT_EQ(repaired->updated, Names{"main.js"});
  EXPECT_EQ(testing::read_file(dir / "main.js"), *find_embedded_asset("extensions/diary/main.js"));
}

TEST_F(SampleExtension, KeepsANewerInstalledVersion) {
  fs::create_directories(dir);
  // 1.4.0 is above the sample's 1.3.1, so the install must back off and still return a result,
  // with kept set, not an error.
  testing::write_file(dir / "plugin.json", R"({"id":"diary","version":"1.4.0"})");
  const auto install = install_sample();
  ASSERT_TRUE(install);
  EXPECT_TRUE(install->kept);
  EXPECT_EQ(install->installed_version, "1.4.0");
  EXPECT_EQ(install->sample_version, "1.3.1");
  EXPECT_EQ(testing::read_file(dir / "plugin.json"), R"({"id":"diary","version":"1.4.0"})");
  EXPECT_FALSE(fs::exists(dir / "main.js"));
  // Nothing in this test has written the state before, so a missing file proves that the kept path
  // records nothing.
  EXPECT_FALSE(fs::exists(plugins_state_path())) << "the state is not touched";

  testing::write_file(dir / "plugin.json", R"({"id":"diary","version":"1.3.0"})");
  const auto older = install_sample();
  ASSERT_TRUE(older);
  EXPECT_FALSE(older->kept) << "an older version is overwritten";
  // main.js and the other files were not there, so they count as created; plugin.json alone
  // existed and differed.
  EXPECT_EQ(older->updated, Names{"plugin.json"});
}

}  // namespace
}  // namespace quelto
