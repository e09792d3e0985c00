/*
 * Checks that write_new_file takes the first free name its callback gives, leaves existing files
 * alone, and returns an error when the names run out or the folder is missing.
 */
#include "util/new_file.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

std::string numbered(unsigned n) { return n == 0 ? "a.md" : "a_" + std::to_string(n) + ".md"; }

TEST(NewFile, TakesTheFirstFreeNameAndNeverReplacesAFile) {
  testing::TempDir temp;
  EXPECT_EQ(write_new_file(temp.path(), "one", numbered, 2), temp.path() / "a.md");
  EXPECT_EQ(write_new_file(temp.path(), "two", numbered, 2), temp.path() / "a_1.md");
  fs::create_directory(temp.path() / "a_2.md");  // a folder holds a name as well
  // The names for 0, 1 and 2 are all taken now, two by files and one by the folder, so the call
  // must fail.
  const auto full = write_new_file(temp.path(), "three", numbered, 2);
  ASSERT_FALSE(full);
  EXPECT_NE(full.error().find("a.md"), std::string::npos) << full.error();
  EXPECT_EQ(read_file(temp.path() / "a.md"), "one");
  EXPECT_EQ(read_file(temp.path() / "a_1.md"), "two");
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 3)
      << "no temporary file is left behind";
  EXPECT_FALSE(write_new_file(temp.path() / "missing", "x", numbered, 2));
}

}  // namespace
}  // namespace quelto
