#include "server/files/find_file_by_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// Where thousands of folders come and go quickly: a memory file system when the machine has one
// (a disk that discards freed blocks takes seconds to remove them), else the temporary folder.
fs::path scratch_parent() {
  std::error_code error;
  if (fs::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

TEST(FindFileByName, NearestFirstDownToFourLevelsBelowEachRoot) {
  testing::TempDir dir;
  const fs::path start = dir.path() / "top" / "doc";
  fs::create_directories(start);
  write_file(start / "a" / "b" / "c" / "d" / "four.png", "");
  write_file(start / "a" / "b" / "c" / "d" / "e" / "five.png", "");
  write_file(start / "x" / "y" / "Near.png", "");
  write_file(dir.path() / "top" / "near.PNG", "");
  EXPECT_EQ(find_file_by_name(start, "four.png"), fs::canonical(start / "a" / "b" / "c" / "d" / "four.png"));
  EXPECT_EQ(find_file_by_name(start, "five.png"), std::nullopt);
  // Below the start folder before the parent folder, whatever the depth.
  EXPECT_EQ(find_file_by_name(start, "NEAR.png"), fs::canonical(start / "x" / "y" / "Near.png"));
  // A name is matched whole.
  EXPECT_EQ(find_file_by_name(start, "ear.png"), std::nullopt);
}

TEST(FindFileByName, SeveralNamesInOneWalkEachFoundWhereItsOwnSearchFindsIt) {
  testing::TempDir dir;
  const fs::path start = dir.path() / "top" / "doc";
  write_file(start / "x" / "A.png", "");
  write_file(start / "y" / "z" / "b.png", "");
  write_file(dir.path() / "top" / "a.png", "");  // farther than x/A.png
  write_file(dir.path() / "top" / "c.png", "");
  const std::string names[] = {"a.png", "b.png", "c.png", "missing.png"};
  const auto found = find_files_by_name(start, names);
  ASSERT_EQ(found.size(), 3u);
  for (const std::string& name : {std::string("a.png"), std::string("b.png"), std::string("c.png")}) {
    EXPECT_EQ(found.at(name), find_file_by_name(start, name)) << name;
  }
  EXPECT_EQ(found.at("a.png"), fs::canonical(start / "x" / "A.png"));
}

TEST(FindFileByName, TheFolderBudgetEndsTheWholeSearch) {
  testing::TempDir dir(scratch_parent());
  const fs::path start = dir.path() / "doc";
  for (int i = 0; i < 3000; ++i) fs::create_directories(start / std::to_string(i));
  write_file(dir.path() / "wanted.png", "");
  // The start folder and its 3000 subfolders spend the budget before the parent is read.
  EXPECT_EQ(find_file_by_name(start, "wanted.png"), std::nullopt);
  fs::remove(start / "0");
  EXPECT_EQ(find_file_by_name(start, "wanted.png"), std::nullopt);
  fs::remove(start / "1");
  EXPECT_EQ(find_file_by_name(start, "wanted.png"), fs::canonical(dir.path() / "wanted.png"));
}

}  // namespace
}  // namespace quelto
