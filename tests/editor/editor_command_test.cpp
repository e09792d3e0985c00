/*
 * Checks how editor commands are built as argument lists, from a template with placeholders, from
 * a known editor's name, from a plain command or from a program path. Most cases compare the
 * program and its arguments word by word, so a wrong split or a misplaced line number shows at
 * once.
 */
#include "editor/editor_command.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

using Words = std::vector<std::string>;

Words argv_of(const EditorCommand& command) {
  Words argv{command.program};
  argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
  return argv;
}

TEST(EditorCommand, TemplatesFillWholeWordsOnly) {
  struct Case {
    std::string_view editor_template;
    Words argv;
  } cases[] = {
      {R"("/opt/My Editor/edit" -g {file}:{line})", {"/opt/My Editor/edit", "-g", "/d/a b.md:12"}},
      {"vim +{line} {file}", {"vim", "+12", "/d/a b.md"}},
      // Quoting the placeholders changes nothing: a path never splits into more words.
      {R"(ed "{file}")", {"ed", "/d/a b.md"}},
      {R"(ed "unclosed  {file} x)", {"ed", "unclosed  /d/a b.md x"}},
      {"  ed\t{file}  ", {"ed", "/d/a b.md"}},
      {R"(""ed {file})", {"ed", "/d/a b.md"}},
      // A shell would run these; as argv words they are only text.
      {"ed {file};rm -rf ~ $(x)", {"ed", "/d/a b.md;rm", "-rf", "~", "$(x)"}},
  };
  // The path contains a space, so splitting after insertion would break it in two. An unclosed
  // quote runs to the end and keeps its double space, and the empty quotes in front of "ed" add
  // nothing to that word.
  for (const Case& c : cases) {
    auto command = parse_editor_template(c.editor_template, "/d/a b.md", 12);
    ASSERT_TRUE(command) << c.editor_template;
    EXPECT_EQ(argv_of(*command), c.argv) << c.editor_template;
  }
  // A path holding a placeholder's text is inserted as it is.
  EXPECT_EQ(expand_editor_command("+{line} {file}", "/d/x{line}y.md", 3), "+3 /d/x{line}y.md");
  // The "{file}" inside the path is not expanded again, and the lone brace at the end is copied as
  // text.
  EXPECT_EQ(expand_editor_command("{file}:{line}{", "/d/{file}.md", 3), "/d/{file}.md:3{");
  // The quotes hold an empty word, so there is no program to run and the result is an error.
  EXPECT_EQ(parse_editor_template("  \"\" ", "/d/a.md", 1).error(), "编辑器命令模板为空");
}

TEST(EditorCommand, KnownAndConfiguredForms) {
  EXPECT_EQ(argv_of(known_editor_command("subl", "subl", "/d/a.md", 7)), (Words{"subl", "/d/a.md:7"}));
  // The first argument selects the form and the second is the program that is run, so the two may
  // differ.
  EXPECT_EQ(argv_of(known_editor_command("code", "/opt/code", "/d/a.md", 7)),
            (Words{"/opt/code", "--goto", "/d/a.md:7"}));
  EXPECT_EQ(argv_of(known_editor_command("notepad++", "notepad++", "/d/a.md", 7)),
            (Words{"notepad++", "-n7", "/d/a.md"}));
  EXPECT_EQ(argv_of(known_editor_command("emeditor", "emeditor", "/d/a.md", 7)),
            (Words{"emeditor", "/l", "7", "/d/a.md"}));
  EXPECT_EQ(argv_of(known_editor_command("notepad", "notepad", "/d/a.md", 7)), (Words{"notepad", "/d/a.md"}));
  // The command is split at spaces, but the path stays one word; the line follows as a bare
  // number.
  EXPECT_EQ(argv_of(plain_editor_command(" vim  -p ", "/d/a b.md", 7)), (Words{"vim", "-p", "/d/a b.md", "7"}));
  EXPECT_EQ(argv_of(program_path_command("D:\\Tools\\Notepad++\\notepad++.exe", "/d/a.md", 7)),
            (Words{"D:\\Tools\\Notepad++\\notepad++.exe", "-n7", "/d/a.md"}));
  // "EmEditor.exe" selects the emeditor form, so the folder, the letter case and the extension do
  // not count. The path itself is passed on unchanged.
  EXPECT_EQ(argv_of(program_path_command("C:\\EmEditor\\EmEditor.exe", "/d/a.md", 7)),
            (Words{"C:\\EmEditor\\EmEditor.exe", "/l", "7", "/d/a.md"}));
  EXPECT_EQ(argv_of(program_path_command("/usr/bin/gedit", "/d/a.md", 7)), (Words{"/usr/bin/gedit", "/d/a.md", "7"}));
}

}  // namespace
}  // namespace quelto
