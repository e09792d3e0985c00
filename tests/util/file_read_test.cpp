/*
 * Checks which paths read_whole_file accepts and which error each refused one gives, and that
 * read_file_head cuts at its limit where read_whole_file fails. One temporary folder holds the
 * four-byte file, the pipe and the link that the cases use.
 */
#include "util/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(ReadWholeFile, ReadsOnlyRegularFilesUpToTheLimit) {
  TempDir dir;
  std::ofstream(dir.path() / "four.txt") << "four";
  // No process opens this pipe for writing, so a plain blocking open for reading would hang the
  // test.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  fs::create_symlink(dir.path() / "four.txt", dir.path() / "link.txt");

  EXPECT_EQ(read_whole_file(dir.path() / "four.txt", 4), "four") << "exactly the limit";
  EXPECT_EQ(read_whole_file(dir.path() / "four.txt", 3).error(), FileReadError::too_large);
  EXPECT_EQ(read_file_head(dir.path() / "four.txt", 3), "fou");
  EXPECT_EQ(read_whole_file(dir.path() / "pipe").error(), FileReadError::not_regular_file) << "never waits";
  EXPECT_EQ(read_whole_file("/dev/zero").error(), FileReadError::not_regular_file);
  EXPECT_EQ(read_whole_file(dir.path()).error(), std::errc::is_a_directory);
  EXPECT_EQ(read_whole_file(dir.path() / "none").error(), std::errc::no_such_file_or_directory);

  EXPECT_EQ(read_whole_file(dir.path() / "link.txt"), "four");
  EXPECT_EQ(read_whole_file(dir.path() / "link.txt", kReadLimit, FinalLink::refuse).error(),
            std::errc::too_many_symbolic_link_levels);
}

}  // namespace
}  // namespace quelto
