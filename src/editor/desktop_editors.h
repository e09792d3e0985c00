#pragma once
// The editors of a Linux desktop, where the known editors of the automatic choice are mostly
// missing and Notepad never exists: the user's own $VISUAL or $EDITOR (terminal editors, opened in
// the desktop's terminal), then the first desktop text editor installed, each opened at the line
// in its own way.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "editor/editor_command.h"

namespace quelto {

// What the choices depend on, so that they can be made without the system.
struct EditorSurroundings {
  std::optional<std::string> visual, editor;  // the environment variables
  // A program found on the search path; the terminal is "x-terminal-emulator".
  std::function<bool(std::string_view program)> installed;
};

// The command of a desktop editor named by its program (a path or a bare name), at the line; nothing
// for a program that is no known desktop editor.
std::optional<EditorCommand> desktop_editor_form(std::string_view program, std::string_view path, std::uint32_t line);

// $VISUAL, else $EDITOR (not blank): a desktop editor it names as it opens, any other program at
// "+LINE" in the desktop's terminal; nothing without a terminal to open it in.
std::optional<EditorCommand> users_editor_command(const EditorSurroundings& around, std::string_view path,
                                                  std::uint32_t line);

// The first desktop editor installed, at the line.
std::optional<EditorCommand> installed_desktop_editor(const EditorSurroundings& around, std::string_view path,
                                                      std::uint32_t line);

// The surroundings of this process: its environment and search path.
EditorSurroundings system_surroundings();

}  // namespace quelto
