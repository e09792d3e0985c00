/*
 * Turns an editor setting, a document path and a line number into a program with its argument
 * list. Templates are split into words first and expanded afterwards; the other builders add path
 * and line in the form that a known id or the program's name selects. It is all text work: nothing
 * is started here, and no program is checked for existence.
 */
#include "editor/editor_command.h"

#include <utility>

#include "strings/ascii.h"
#include "strings/unicode_case.h"
#include "strings/unicode_space.h"
#include "strings/utf8.h"

namespace quelto {

namespace {

// Quotes only switch splitting off and on, so they may stand inside a word: a"b c"d gives the
// single word "ab cd". An unclosed quote runs to the end of the text, and an empty pair of quotes
// adds no word.
std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t space = leading_space_length(text.substr(at));
    if (text[at] == '"') {
      quoted = !quoted;
      ++at;
    } else if (space > 0 && !quoted) {
      // The exchange leaves an empty word to collect into, and the test keeps a run of spaces from
      // adding empty words.
      if (!word.empty()) words.push_back(std::exchange(word, {}));
      at += space;
    } else {
      // A quoted space may take several bytes and is copied whole; anything else moves on byte by
      // byte.
      const std::size_t length = space > 0 ? space : 1;
      word.append(text.substr(at, length));
      at += length;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Needs at least one word, since front() of an empty vector is undefined. parse_editor_template
// checks for that, and plain_editor_command has added two words of its own.
EditorCommand command_of(std::vector<std::string> words) {
  EditorCommand command{.program = std::move(words.front())};
  command.arguments.assign(std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
  return command;
}

}  // namespace

std::string expand_editor_command(std::string_view word, std::string_view path, std::uint32_t line) {
  static constexpr std::string_view kFile = "{file}";
  static constexpr std::string_view kLine = "{line}";
  const std::string number = std::to_string(line);
  std::string out;
  // One pass: a document path that itself holds "{line}" is inserted as it is.
  while (!word.empty()) {
    if (word.starts_with(kFile)) {
      out += path;
      word.remove_prefix(kFile.size());
    } else if (word.starts_with(kLine)) {
      out += number;
      word.remove_prefix(kLine.size());
    } else {
      out += word.front();
      word.remove_prefix(1);
    }
  }
  return out;
}

std::expected<EditorCommand, std::string> parse_editor_template(std::string_view editor_template, std::string_view path,
                                                                std::uint32_t line) {
  std::vector<std::string> words = split_words(editor_template);
  if (words.empty()) return std::unexpected("编辑器命令模板为空");
  // Expanding after the split keeps a path with spaces, such as "/my notes/a.md", inside one
  // argument.
  for (std::string& word : words) word = expand_editor_command(word, path, line);
  return command_of(std::move(words));
}

EditorCommand known_editor_command(std::string_view id, std::string program, std::string_view path,
                                   std::uint32_t line) {
  const std::string number = std::to_string(line);
  const std::string path_line = std::string(path) + ":" + number;
  if (id == "subl") return {std::move(program), {path_line}};
  if (id == "code") return {std::move(program), {"--goto", path_line}};
  if (id == "notepad++") return {std::move(program), {"-n" + number, std::string(path)}};
  if (id == "emeditor") return {std::move(program), {"/l", number, std::string(path)}};
  // An id not matched above ends here too: the given program is ignored and the line number is
  // dropped.
  return {"notepad", {std::string(path)}};
}

std::vector<std::string> command_words(std::string_view command) {
  std::vector<std::string> words;
  // Trimming before each round makes the rest start with a character that is no space, so each
  // word has at least one byte and the loop moves on.
  for (std::string_view rest = trim_unicode(command); !rest.empty(); rest = trim_start_unicode(rest)) {
    std::size_t end = 0;
    while (end < rest.size() && leading_space_length(rest.substr(end)) == 0) ++end;
    words.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return words;
}

// The command must not be blank, or the path would become the program; the callers in
// open_in_editor.cpp test for that first.
EditorCommand plain_editor_command(std::string_view command, std::string_view path, std::uint32_t line) {
  std::vector<std::string> words = command_words(command);
  words.emplace_back(path);
  words.push_back(std::to_string(line));
  return command_of(std::move(words));
}

EditorCommand program_path_command(std::string_view program, std::string_view path, std::uint32_t line) {
  // The whole path is searched in lower case, so a folder name can select the form as well as the
  // file name. The program is not split, which lets it contain spaces.
  const std::string lower = unicode_lower(program);
  const std::string number = std::to_string(line);
  if (lower.find("emeditor") != std::string::npos) return {std::string(program), {"/l", number, std::string(path)}};
  if (lower.find("notepad++") != std::string::npos) return {std::string(program), {"-n" + number, std::string(path)}};
  return {std::string(program), {std::string(path), number}};
}

}  // namespace quelto
