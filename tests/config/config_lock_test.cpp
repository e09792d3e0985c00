/*
 * Checks the lock file that lies beside the configuration file. Taking the lock needs the
 * configuration folder to exist already and leaves the lock file's content unchanged. The lock
 * belongs to the returned object, so it is held until that object is destroyed.
 */
#include "config/config_lock.h"

#include <gtest/gtest.h>

#include "config/paths.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

using testing::read_file;
using testing::TempUserFolders;
using testing::write_file;

TEST(ConfigLock, BesideConfigFile) {
  TempUserFolders folders;
  EXPECT_EQ(config_lock_path(), folders.roaming() / "quelto" / "config.json.lock");
}

TEST(ConfigLock, NothingWithoutTheConfigurationFolder) {
  TempUserFolders folders;
  // No folder has been created yet, and asking for the lock must not create one; the caller gets
  // an empty result instead.
  EXPECT_FALSE(lock_config_file().has_value());
  EXPECT_FALSE(std::filesystem::exists(folders.roaming()));
}

TEST(ConfigLock, TakesTheLockAndLeavesTheFileAsItIs) {
  TempUserFolders folders;
  write_file(config_lock_path(), "left by someone");
  {
    auto lock = lock_config_file();
    ASSERT_TRUE(lock.has_value());
    EXPECT_TRUE(lock->holds_lock());
    // A second instance (another open of the file) is kept out while this handle lives.
    auto second = platform::LockFile::open(config_lock_path());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->try_lock_exclusive(), platform::LockFile::Attempt::held_elsewhere);
  }
  // The block above has ended and released its handles, so a new open of the same file can take
  // the lock.
  auto again = platform::LockFile::open(config_lock_path());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->try_lock_exclusive(), platform::LockFile::Attempt::taken);
  EXPECT_EQ(read_file(config_lock_path()), "left by someone");
}

}  // namespace
}  // namespace quelto
