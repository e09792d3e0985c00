/*
 * Checks that write_file_replacing leaves exactly the new bytes in an existing file, and that a
 * failed write returns the system's own error text as the unexpected value.
 */
#include "util/fd_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(WriteFileReplacing, TheFileIsReplacedOrTheSystemTextReported) {
  TempDir dir;
  const fs::path target = dir.path() / "out.pdf";
  // The old text is longer than the eight new bytes, so a write that did not cut the file would
  // leave a tail.
  std::ofstream(target) << "an older and longer file";
  ASSERT_TRUE(write_file_replacing(target, "%PDF-1.7"));
  std::stringstream written;
  written << std::ifstream(target).rdbuf();
  EXPECT_EQ(written.str(), "%PDF-1.7");

  const fs::path missing_folder = dir.path() / "gone" / "out.pdf";
  EXPECT_EQ(write_file_replacing(missing_folder, "%PDF"), std::unexpected(std::string("No such file or directory")));
  if (geteuid() != 0) {  // root writes read-only files anyway
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_EQ(write_file_replacing(target, "%PDF"), std::unexpected(std::string("Permission denied")));
  }
}

}  // namespace
}  // namespace quelto
