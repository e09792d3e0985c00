/*
 * Checks the colour names and the file that keeps a colour for each document. The store tests work
 * in a temporary folder and compare the file's exact text, so key order and spacing count too.
 */
#include "tab_colors/tab_colors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "strings/ascii.h"
#include "support/scoped_env.h"
#include "util/file_read.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(TabColors, NamesAndNumbers) {
  // Case is ignored, but "gray" and a trailing space are refused. The last literal is split
  // because "e" is a hex digit and would otherwise join the escape before it.
  const std::vector<std::pair<std::string, std::optional<std::uint8_t>>> cases = {
      {"", 0},      {"none", 0},   {"Default", 0}, {"grey", 1},   {"Blue", 2},   {"RED", 3},
      {"yellow", 4}, {"green", 5}, {"pink", 6},    {"purple", 7}, {"cyan", 8},   {"orange", 9},
      {"gray", std::nullopt},      {"blue ", std::nullopt},       {"bl\xc3\xbc""e", std::nullopt}};
  for (const auto& [name, number] : cases) EXPECT_EQ(tab_color_index(name), number) << name;
  EXPECT_FALSE(tab_color_name(0));
  EXPECT_EQ(tab_color_name(2), "blue");
  EXPECT_EQ(tab_color_name(9), "orange");
  EXPECT_FALSE(tab_color_name(10));
}

// Gives 0 when the file can't be examined.
ino_t inode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(TabColors, TheStoreKeepsAColourPerDocumentAndWritesOnlyChanges) {
  TempDir folder;
  const fs::path store = folder.path() / "quelto" / "tab-colors.json";
  const fs::path document = folder.path() / "Notes.MD";
  std::ofstream(document) << "# x\n";
  const std::string key = *tab_color_key(document);
  // The folder is resolved and the whole path lower-cased, so the name ends in "notes.md".
  EXPECT_EQ(key, ascii_lower((fs::canonical(folder.path()) / "Notes.MD").string()));
  EXPECT_FALSE(tab_color_key(folder.path() / "missing.md"));
  EXPECT_FALSE(tab_color_key(folder.path()));

  // The "quelto" folder does not exist yet, so this call has to create it as well.
  store_tab_color(document, 2, store);
  EXPECT_EQ(read_whole_file(store).value(), R"({"version":1,"colors":{")" + key + R"(":"blue"}})");
  // Saving through a new file put in place of the old one would change this number.
  const ino_t written = inode_of(store);
  store_tab_color(document, 2, store);
  EXPECT_EQ(inode_of(store), written) << "the same colour again writes nothing";
  store_tab_color(document, 0, store);
  EXPECT_EQ(read_whole_file(store).value(), R"({"version":1,"colors":{}})");
  // A missing document has no key, so there is nothing to record.
  store_tab_color(folder.path() / "missing.md", 3, store);
  EXPECT_EQ(read_whole_file(store).value(), R"({"version":1,"colors":{}})");
}

TEST(TabColors, AnInvalidStoreIsEmptyAndItsColoursAreRead) {
  TempDir folder;
  const fs::path store = folder.path() / "tab-colors.json";
  const std::vector<std::string> invalid = {"{", R"({"colors":{"a":1}})", "[]x"};
  for (const std::string& text : invalid) {
    std::ofstream(store) << text;
    EXPECT_TRUE(load_tab_colors(store).colors.empty()) << text;
  }
  // Both the unfamiliar version and the capital letter must come back as they were written.
  std::ofstream(store) << R"({"version":3,"colors":{"a":"Purple"}})";
  const TabColorStore loaded = load_tab_colors(store);
  EXPECT_EQ(loaded.version, 3u);
  EXPECT_EQ(loaded.colors.at("a"), "Purple");
}

}  // namespace
}  // namespace quelto
