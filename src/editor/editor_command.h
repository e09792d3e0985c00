#pragma once
// The command lines of external editors, always as a program and its own arguments: nothing here
// is ever handed to a shell, and "{file}" and "{line}" only ever fill whole argument words.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

struct EditorCommand {
  std::string program;
  std::vector<std::string> arguments;
};

// Every "{file}" replaced with the path and every "{line}" with the line number, in one pass over the
// word: text inserted for one placeholder is never read again for the other.
std::string expand_editor_command(std::string_view word, std::string_view path, std::uint32_t line);

// Words split at white space outside double quotes (a quote toggles quoting and is dropped), each
// expanded; the first is the program. A template without words is an error.
[[nodiscard]] std::expected<EditorCommand, std::string> parse_editor_template(std::string_view editor_template,
                                                                              std::string_view path,
                                                                              std::uint32_t line);

// The command form of a known editor id ("subl", "code", "notepad++", "emeditor", "notepad") with
// the given program.
EditorCommand known_editor_command(std::string_view id, std::string program, std::string_view path,
                                   std::uint32_t line);

// A command written as words separated by white space (no quoting).
std::vector<std::string> command_words(std::string_view command);

// A command written as words: the first the program, the others its arguments, then path and line.
EditorCommand plain_editor_command(std::string_view command, std::string_view path, std::uint32_t line);

// A configured program path: the editors it names get their own line option, others path and line.
EditorCommand program_path_command(std::string_view program, std::string_view path, std::uint32_t line);

}  // namespace quelto
