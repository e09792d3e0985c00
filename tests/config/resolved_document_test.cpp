/*
 * Builds a small tree with a file, a folder, a symbolic link and a FIFO, and resolves paths into
 * it. Files and folders come back as canonical paths with a flag telling them apart; a missing
 * path or a FIFO gives no result.
 */
#include "config/resolved_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(ResolvedDocument, AFileOrFolderComesBackCanonicalAndClassifiedAnythingElseIsRefused) {
  TempDir temp;
  // The temporary folder may itself be reached through a link, so the expected paths must start
  // from its canonical form.
  const fs::path root = fs::canonical(temp.path());
  fs::create_directories(root / "docs" / "sub");
  std::ofstream(root / "docs" / "a.md") << "# a\n";
  fs::create_symlink(root / "docs" / "a.md", root / "link.md");
  ASSERT_EQ(::mkfifo((root / "pipe.md").c_str(), 0600), 0);

  struct Case {
    fs::path given;
    // Left empty where the path has to be refused; the folder flag is then not looked at.
    std::optional<fs::path> path;
    bool folder = false;
  };
  const Case cases[] = {
      {root / "docs" / "sub" / ".." / "a.md", root / "docs" / "a.md", false},
      {root / "link.md", root / "docs" / "a.md", false},  // a link opens its target
      {root / "docs" / "sub", root / "docs" / "sub", true},
      {root / "missing.md", std::nullopt},
      {root / "pipe.md", std::nullopt},  // reading a FIFO would wait for a writer
  };
  for (const Case& c : cases) {
    const auto resolved = resolve_document(c.given);
    ASSERT_EQ(resolved.has_value(), c.path.has_value()) << c.given;
    if (!resolved) continue;
    EXPECT_EQ(resolved->path, *c.path) << c.given;
    EXPECT_EQ(resolved->folder, c.folder) << c.given;
  }
}

}  // namespace
}  // namespace quelto
