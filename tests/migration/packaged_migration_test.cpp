/*
 * Checks how migrate_packaged_data fills the user's own quelto folders from the copies that
 * packages hold under local/Packages. The fixture points LOCALAPPDATA and APPDATA into a temporary
 * tree; the tests lay out files there, run the migration and look at what arrived.
 * copy_dir_recursive, which merges one tree into another without replacing files, is also called
 * directly.
 */
#include "migration/packaged_migration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

class PackagedMigrationTest : public ::testing::Test {
 protected:
  fs::path local() const { return root_.path() / "local"; }
  fs::path roaming() const { return root_.path() / "roaming"; }
  // Windows redirects a packaged app's AppData writes into its LocalCache folder, which this
  // layout copies.
  fs::path package_roaming(const char* package) const {
    return local() / "Packages" / package / "LocalCache" / "Roaming" / "quelto";
  }
  fs::path package_local(const char* package) const {
    return local() / "Packages" / package / "LocalCache" / "Local" / "quelto";
  }
  // Sets the time back explicitly, since files written moments apart may carry the same time and
  // could not put the packages in a definite order.
  static void age(const fs::path& file, int hours) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(hours));
  }

  // Must stay declared before env_: members are initialised in this order, and env_ calls local()
  // and roaming(), which read root_.
  TempDir root_;
  ScopedEnv env_{{"LOCALAPPDATA", local().string()}, {"APPDATA", roaming().string()}};
};

TEST_F(PackagedMigrationTest, CopiesWhatIsMissingNewestPackageFirstAndNeverOverwrites) {
  write_file(package_roaming("Old") / "config.json", "old");
  write_file(package_roaming("Old") / "only-old.json", "old");
  write_file(package_roaming("New") / "config.json", "new");
  write_file(package_roaming("New") / "library.json", "packaged");
  write_file(package_roaming("New") / "plugins" / "a" / "plugin.json", "a");
  write_file(package_local("CacheOnly") / "katex" / "katex.min.js", "cache only");
  write_file(package_local("New") / "katex" / "katex.min.js", "new");
  write_file(package_local("New") / "mermaid.min.js", "m");
  write_file(package_local("New") / "not-a-cache", "x");
  // Puts Old's configuration two hours behind New's. New therefore goes first and supplies
  // config.json, and Old only adds what is still absent.
  age(package_roaming("Old") / "config.json", 2);
  write_file(roaming() / "quelto" / "library.json", "mine");
  write_file(roaming() / "quelto" / "plugins" / "b" / "plugin.json", "b");

  migrate_packaged_data();
  EXPECT_EQ(read_file(roaming() / "quelto" / "config.json"), "new");
  EXPECT_EQ(read_file(roaming() / "quelto" / "only-old.json"), "old");  // gaps come from older packages
  EXPECT_EQ(read_file(roaming() / "quelto" / "library.json"), "mine");
  EXPECT_FALSE(fs::exists(roaming() / "quelto" / "plugins" / "a"));  // an existing entry is skipped whole
  // A package with caches only sorts after those with a configuration.
  EXPECT_EQ(read_file(local() / "quelto" / "katex" / "katex.min.js"), "new");
  EXPECT_EQ(read_file(local() / "quelto" / "mermaid.min.js"), "m");
  // From a package's local folder only known cache names come over, unlike the roaming side, where
  // any missing entry does.
  EXPECT_FALSE(fs::exists(local() / "quelto" / "not-a-cache"));

  // A second run works like the first, with no record of earlier ones: what exists stays, even if
  // changed, and gaps are filled again.
  write_file(roaming() / "quelto" / "config.json", "changed since");
  fs::remove(roaming() / "quelto" / "only-old.json");
  migrate_packaged_data();
  EXPECT_EQ(read_file(roaming() / "quelto" / "config.json"), "changed since");
  EXPECT_EQ(read_file(roaming() / "quelto" / "only-old.json"), "old");  // a deleted entry comes back
}

TEST_F(PackagedMigrationTest, WithoutAppdataRoamingDataGoesToTheLocalFolder) {
  // Only the target moves to the local base. The package is still found, because its path hangs
  // off LOCALAPPDATA.
  env_.set("APPDATA", std::nullopt);
  write_file(package_roaming("P") / "config.json", "c");
  migrate_packaged_data();
  EXPECT_EQ(read_file(local() / "quelto" / "config.json"), "c");
}

TEST_F(PackagedMigrationTest, WithoutLocalBaseNothingHappens) {
  write_file(package_roaming("P") / "config.json", "c");
  // An empty value counts as no base. The packages are looked up under it, so nothing reaches the
  // roaming folder either, although APPDATA is still set.
  env_.set("LOCALAPPDATA", "");
  migrate_packaged_data();
  EXPECT_FALSE(fs::exists(roaming() / "quelto"));
}

TEST_F(PackagedMigrationTest, LinksAreNeverFollowed) {
  const fs::path secret = root_.path() / "secret.txt";
  write_file(secret, "secret");
  write_file(package_roaming("P") / "config.json", "c");
  write_file(package_roaming("P") / "folder" / "inner.txt", "inner");
  fs::create_symlink(secret, package_roaming("P") / "linked.txt");
  // Points at the root that holds the package itself, so a copy that followed it would come round
  // to this link again and again.
  fs::create_directory_symlink(root_.path(), package_roaming("P") / "linked-folder");
  // A link already standing in the target's tree is not written through either.
  const fs::path elsewhere = root_.path() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(roaming() / "quelto");
  fs::create_directory_symlink(elsewhere, root_.path() / "copy-target");

  migrate_packaged_data();
  // symlink_status looks at the entry itself. A plain exists would follow a link and miss one
  // whose target is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(roaming() / "quelto" / "linked.txt")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(roaming() / "quelto" / "linked-folder")));
  // The same holds for a direct call: a link as the source or as the target gives false, and
  // nothing lands in the folder behind it.
  EXPECT_FALSE(copy_dir_recursive(package_roaming("P") / "linked.txt", root_.path() / "out.txt"));
  EXPECT_FALSE(copy_dir_recursive(package_roaming("P") / "folder", root_.path() / "copy-target"));
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(PackagedMigrationTest, CopyKeepsExistingFilesAndSaysWhetherItCopied) {
  write_file(root_.path() / "src" / "a.txt", "new a");
  write_file(root_.path() / "src" / "sub" / "b.txt", "b");
  write_file(root_.path() / "dst" / "a.txt", "old a");
  // True means that at least one file was copied: "sub/b.txt" was, although "a.txt" was kept as it
  // stood.
  EXPECT_TRUE(copy_dir_recursive(root_.path() / "src", root_.path() / "dst"));
  EXPECT_EQ(read_file(root_.path() / "dst" / "a.txt"), "old a");
  EXPECT_EQ(read_file(root_.path() / "dst" / "sub" / "b.txt"), "b");
  EXPECT_FALSE(copy_dir_recursive(root_.path() / "src", root_.path() / "dst"));  // second run copies nothing
  EXPECT_FALSE(copy_dir_recursive(root_.path() / "missing", root_.path() / "dst"));
}

}  // namespace
}  // namespace quelto
