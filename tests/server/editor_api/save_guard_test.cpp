/*
 * Calls saveguard_snapshot with a document's path and its present content, then looks at the
 * copies left in that document's folder under snapshot_root(). The folder is named by
 * snapshot_key, a hash of the path text, which is tested separately. snapshots() returns the
 * copies' contents in order of age, so the tests can compare plain lists without knowing the file
 * names.
 */
#include "server/editor_api/save_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/scoped_env.h"
#include "util/file_read.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

class SaveGuard : public ::testing::Test {
 protected:
  // The snapshots' contents, oldest first by name (stamps sort by time, a clash number after them).
  std::vector<std::string> snapshots() const {
    std::vector<fs::path> names;
    if (!fs::exists(folder)) return {};
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".md") names.push_back(entry.path());
    }
    // "YYYYMMDD_HHMMSSmmm", then "_" and the clash number when there is one.
    const auto order = [](const fs::path& name) {
      const std::string stem = name.stem().string();
      // The stamp takes 18 characters and the clash number starts at index 19. Comparing it as a
      // number puts "_10" after "_2", which text order would not; a name without one counts as 0
      // and comes first.
      return std::pair(stem.substr(0, 18), stem.size() > 19 ? std::stoi(stem.substr(19)) : 0);
    };
    std::ranges::sort(names, {}, order);
    std::vector<std::string> contents;
    for (const auto& name : names) contents.push_back(read_file(name));
    return contents;
  }

  testing::TempUserFolders folders;
  testing::TempDir temp;
  fs::path document = temp.path() / "doc.md";
  fs::path folder = snapshot_root() / snapshot_key(document);
};

TEST(SaveGuardKey, IsTheFnv1aHashOfThePathText) {
  EXPECT_EQ(snapshot_key("/a/doc.md"), "ea6c694bc2e5b7bb");
  // With no bytes to mix in, the hash is still the FNV-1a 64-bit offset basis.
  EXPECT_EQ(snapshot_key(""), "cbf29ce484222325");
  EXPECT_NE(snapshot_key("/a/Doc.md"), snapshot_key("/a/doc.md")) << "two spellings, two folders";
}

TEST_F(SaveGuard, CopiesChangedContentOnceAndKeepsTheNewestTen) {
  saveguard_snapshot(document, read_whole_file(document));
  EXPECT_FALSE(fs::exists(folder)) << "a document that does not exist yet has nothing to keep";

  write_file(document, "v0");
  saveguard_snapshot(document, read_whole_file(document));
  saveguard_snapshot(document, read_whole_file(document));
  EXPECT_EQ(snapshots(), std::vector<std::string>{"v0"}) << "the same content is kept once";

  write_file(folder / "notes.txt", "mine");
  // Ten new versions on top of "v0" make eleven, one above the limit, so "v0" has to go.
  for (int i = 1; i <= 10; ++i) {
    write_file(document, "v" + std::to_string(i));
    saveguard_snapshot(document, read_whole_file(document));
  }
  std::vector<std::string> expected;
  for (int i = 1; i <= 10; ++i) expected.push_back("v" + std::to_string(i));
  EXPECT_EQ(snapshots(), expected) << "the eleventh snapshot removed the oldest";
  EXPECT_EQ(read_file(folder / "notes.txt"), "mine") << "other files are not snapshots";
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << "no temporary file is left";
  }
}

TEST_F(SaveGuard, AFolderThatCannotBeMadeOnlyLogs) {
  fs::create_directories(snapshot_root().parent_path());
  // A plain file at the root's place makes creating any folder below it fail.
  write_file(snapshot_root(), "a file where the folder should be");
  write_file(document, "text");
  ::testing::internal::CaptureStderr();
  saveguard_snapshot(document, read_whole_file(document));
  // rfind with position 0 matches at the start alone, so the system's own error text may follow.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("[saveguard] 快照失败（放行保存）: ", 0), 0u);
}

}  // namespace
}  // namespace quelto
