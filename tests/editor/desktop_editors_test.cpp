/*
 * Checks which editor command is chosen for a file and line, first from the user's own settings
 * and then from the installed desktop editors. Both tests describe the machine through
 * surroundings(), so no real environment variable or program matters, and compare the chosen
 * command as one flat argument list.
 */
#include "editor/desktop_editors.h"

#include <gtest/gtest.h>

#include <set>

namespace quelto {
namespace {

using Argv = std::vector<std::string>;

// No command becomes an empty list, which lets a table row expect {} for it.
Argv argv_of(const std::optional<EditorCommand>& command) {
  if (!command) return {};
  Argv argv{command->program};
  argv.insert(argv.end(), command->arguments.begin(), command->arguments.end());
  return argv;
}

// The lambda owns the set, so the result stays valid after the arguments are gone. std::less<>
// allows lookup by string_view.
EditorSurroundings surroundings(std::optional<std::string> visual, std::optional<std::string> editor,
                                std::set<std::string, std::less<>> installed) {
  return {.visual = std::move(visual),
          .editor = std::move(editor),
          .installed = [installed = std::move(installed)](std::string_view program) { return installed.contains(program); }};
}

TEST(DesktopEditors, TheUsersOwnEditorOpensAtTheLine) {
  const std::set<std::string, std::less<>> terminal{"x-terminal-emulator"};
  struct Case {
    const char* what;
    EditorSurroundings around;
    Argv expected;
  } cases[] = {
      {"VISUAL in the terminal", surroundings("vim", "nano", terminal), {"x-terminal-emulator", "-e", "vim", "+7", "/d/a.md"}},
      {"EDITOR when VISUAL is blank", surroundings("  ", "emacs -nw", terminal),
       {"x-terminal-emulator", "-e", "emacs", "-nw", "+7", "/d/a.md"}},
      {"a desktop editor opens as itself", surroundings("/usr/bin/gedit", std::nullopt, {}), {"/usr/bin/gedit", "+7", "/d/a.md"}},
      {"its options before the line", surroundings("code --wait", std::nullopt, {}), {"code", "--wait", "--goto", "/d/a.md:7"}},
      {"no terminal to open vim in", surroundings("vim", std::nullopt, {}), {}},
      {"neither set", surroundings(std::nullopt, std::nullopt, terminal), {}},
  };
  // "emacs -nw" is split into words, then "+7" and the path follow, all behind
  // "x-terminal-emulator -e". The gedit row has nothing installed and still gives a command, while
  // vim without a terminal gives none.
  for (const Case& each : cases) EXPECT_EQ(argv_of(users_editor_command(each.around, "/d/a.md", 7)), each.expected) << each.what;
}

TEST(DesktopEditors, TheFirstInstalledDesktopEditorTakesTheLineItsOwnWay) {
  struct Case {
    std::set<std::string, std::less<>> installed;
    Argv expected;
  } cases[] = {
      {{"mousepad", "gedit"}, {"gedit", "+2", "/d/a.md"}},
      {{"kwrite", "geany"}, {"kwrite", "--line", "2", "/d/a.md"}},
      {{"mousepad"}, {"mousepad", "/d/a.md"}},
      {{"x-terminal-emulator"}, {}},
  };
  // kwrite wins although geany sorts before it in the set, so preference does not follow set
  // order. mousepad gets no line number, and a terminal alone is no editor.
  for (const Case& each : cases)
    EXPECT_EQ(argv_of(installed_desktop_editor(surroundings(std::nullopt, std::nullopt, each.installed), "/d/a.md", 2)),
              each.expected)
        << each.expected.size();
  EXPECT_FALSE(desktop_editor_form("vim", "/d/a.md", 2));
}

}  // namespace
}  // namespace quelto
