/*
 * Checks how the modifiers are separated from the other command-line arguments, and which of
 * several dropped paths is picked. The first test runs a table through read_modifiers and compares
 * what is left, the line and the window flag. The second creates real files and folders, because
 * the choice depends on what a path is on disk as well as on its name.
 */
#include "entry/command_line.h"

#include <gtest/gtest.h>

#include "shell/window/drop_target.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

struct ModifierCase {
  std::vector<std::string> arguments;  // after the program name
  std::vector<std::string> remaining;
  // Empty when no --locate carried a usable number.
  std::optional<std::uint32_t> line;
  bool new_window = false;
};

TEST(CommandLine, ModifiersAreTakenOut) {
  // A separate value is consumed only if it is a number: "--locate x" leaves x behind, while
  // "--locate=-3" disappears whole. 4294967295 is the largest 32-bit value and is accepted; one
  // more gives no line. The last usable number wins, so 5 then 9 gives 9, but 5 then z keeps 5.
  // The window flag is read only when it comes first; after a.md it stays among the arguments.
  const std::vector<ModifierCase> cases{
      {{"--locate", "12", "a.md"}, {"a.md"}, 12},
      {{"a.md", "--locate=12"}, {"a.md"}, 12},
      {{"--locate=+12", "a.md"}, {"a.md"}, 12},
      {{"--locate", "x", "a.md"}, {"x", "a.md"}, std::nullopt},
      {{"--locate=-3", "a.md"}, {"a.md"}, std::nullopt},
      {{"--locate=4294967296", "a.md"}, {"a.md"}, std::nullopt},
      {{"--locate=4294967295", "a.md"}, {"a.md"}, 4294967295u},
      {{"a.md", "--locate", "5", "--locate", "9"}, {"a.md"}, 9},
      {{"a.md", "--locate", "5", "--locate=z"}, {"a.md"}, 5},
      {{"--locate", "5"}, {}, 5},
      {{"a.md", "--locate"}, {"a.md"}, std::nullopt},
      {{"--locate", "+", "a.md"}, {"+", "a.md"}, std::nullopt},
      {{"--new-window", "a.md"}, {"a.md"}, std::nullopt, true},
      {{"a.md", "--new-window"}, {"a.md", "--new-window"}, std::nullopt, false},
      {{"--new-window", "--locate", "3"}, {}, 3, true},
  };
  for (const ModifierCase& c : cases) {
    std::vector<std::string> arguments{"quelto"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto line = read_modifiers(arguments);
    ASSERT_TRUE(line.has_value()) << c.arguments.front();
    // The program name is kept as the first entry, so it stands in front of the expected list too.
    std::vector<std::string> remaining{"quelto"};
    remaining.insert(remaining.end(), c.remaining.begin(), c.remaining.end());
    EXPECT_EQ(line->arguments, remaining) << c.arguments.front();
    EXPECT_EQ(line->locate_line, c.line) << c.arguments.front();
    EXPECT_EQ(line->new_window, c.new_window) << c.arguments.front();
  }
  // Alone, the flag gives no result at all, unlike the last row above, where a --locate follows
  // it.
  EXPECT_FALSE(read_modifiers({"quelto", "--new-window"}).has_value());
}

TEST(DropTarget, MarkdownFileFirstThenFolder) {
  testing::TempDir dir;
  const auto at = [&](const char* name) { return dir.path() / name; };
  testing::write_file(at("notes.txt"), "");
  testing::write_file(at("Readme.MD"), "");
  testing::write_file(at("a.markdown"), "");
  // A name that consists of the extension alone is not taken as a Markdown file, as the last check
  // shows.
  testing::write_file(at(".md"), "");
  std::filesystem::create_directories(at("docs"));
  // A folder with a Markdown name must be picked as a folder, so the name alone may not decide.
  std::filesystem::create_directories(at("x.md"));

  using Paths = std::vector<std::filesystem::path>;
  const auto pick = [](const Paths& paths) { return pick_drop_target(paths); };
  // The Markdown file wins over its neighbours at whatever place it stands, and its extension
  // matches in capitals as well.
  auto chosen = pick({at("notes.txt"), at("Readme.MD"), at("docs")});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->path, at("Readme.MD"));
  EXPECT_FALSE(chosen->is_folder);
  EXPECT_EQ(pick({at("docs"), at("a.markdown")})->path, at("a.markdown"));
  chosen = pick({at("x.md")});
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(chosen->is_folder);
  EXPECT_FALSE(pick({at(".md"), at("notes.txt"), at("missing.md")}));
}

}  // namespace
}  // namespace quelto
