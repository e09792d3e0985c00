/*
 * Builds the command that opens a file at a line in a desktop text editor. One table pairs editor
 * names with their line form and serves twice: to recognise an editor the user named, and to look
 * for an installed one in table order. Environment values and the installed check arrive through
 * EditorSurroundings, so only system_surroundings reaches for the system. An empty optional means
 * this way gave no command and the caller may try its next one.
 */
#include "editor/desktop_editors.h"

#include <array>
#include <filesystem>

#include "platform/environment.h"
#include "platform/search_path.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

// How an editor takes the line to open at.
enum class LineForm { plus_line, line_option, none };

struct DesktopEditor {
  std::string_view program;
  LineForm form;
};

// In the order they are tried: the desktops' own editors first, those without a line option last.
constexpr std::array<DesktopEditor, 9> kDesktopEditors{{
    {"gedit", LineForm::plus_line},
    {"kate", LineForm::line_option},
    {"kwrite", LineForm::line_option},
    {"pluma", LineForm::plus_line},
    {"xed", LineForm::plus_line},
    {"geany", LineForm::plus_line},
    {"gvim", LineForm::plus_line},
    {"gnome-text-editor", LineForm::none},
    {"mousepad", LineForm::none},
}};

constexpr std::string_view kTerminal = "x-terminal-emulator";

EditorCommand with_line(std::string program, LineForm form, std::string_view path, std::uint32_t line) {
  const std::string number = std::to_string(line);
  switch (form) {
    case LineForm::plus_line: return {std::move(program), {"+" + number, std::string(path)}};
    case LineForm::line_option: return {std::move(program), {"--line", number, std::string(path)}};
    case LineForm::none: break;
  }
  return {std::move(program), {std::string(path)}};
}

}  // namespace

// Matches only the last path component, case-sensitively, but keeps the program as given:
// "/usr/bin/kate" matches "kate" and still starts "/usr/bin/kate".
std::optional<EditorCommand> desktop_editor_form(std::string_view program, std::string_view path, std::uint32_t line) {
  const std::string name = std::filesystem::path(program).filename().string();
  for (const DesktopEditor& editor : kDesktopEditors) {
    if (editor.program == name) return with_line(std::string(program), editor.form, path, line);
  }
  // These two are named by users but stand outside the table, so installed_desktop_editor does not
  // look for them.
  if (name == "code") return known_editor_command("code", std::string(program), path, line);
  if (name == "subl") return known_editor_command("subl", std::string(program), path, line);
  return std::nullopt;
}

std::optional<EditorCommand> users_editor_command(const EditorSurroundings& around, std::string_view path,
                                                  std::uint32_t line) {
  std::vector<std::string> words;
  // A blank VISUAL counts as unset and leaves the turn to EDITOR; the first value that is not
  // blank ends the search.
  for (const auto& variable : {around.visual, around.editor}) {
    if (variable && !trim_unicode(*variable).empty()) {
      words = command_words(*variable);
      break;
    }
  }
  if (words.empty()) return std::nullopt;
  // Its own options (such as "--wait") go before the line and the path.
  if (auto desktop = desktop_editor_form(words.front(), path, line)) {
    desktop->arguments.insert(desktop->arguments.begin(), words.begin() + 1, words.end());
    return desktop;
  }
  // Calling an empty std::function throws, so it is tested before use.
  if (!around.installed || !around.installed(kTerminal)) return std::nullopt;
  EditorCommand command{.program = std::string(kTerminal), .arguments = {"-e"}};
  command.arguments.insert(command.arguments.end(), words.begin(), words.end());
  command.arguments.push_back("+" + std::to_string(line));
  command.arguments.emplace_back(path);
  return command;
}

std::optional<EditorCommand> installed_desktop_editor(const EditorSurroundings& around, std::string_view path,
                                                      std::uint32_t line) {
  if (!around.installed) return std::nullopt;
  for (const DesktopEditor& editor : kDesktopEditors) {
    if (around.installed(editor.program)) return with_line(std::string(editor.program), editor.form, path, line);
  }
  return std::nullopt;
}

EditorSurroundings system_surroundings() {
  // The variables are read now, while the search path is consulted at each call of installed.
  return {.visual = platform::env_value("VISUAL"),
          .editor = platform::env_value("EDITOR"),
          .installed = [](std::string_view program) { return platform::find_on_search_path(program).has_value(); }};
}

}  // namespace quelto
