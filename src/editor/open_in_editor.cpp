/*
 * Starts an editor on a document by going through the choices in turn until one launches. The
 * start functions for MD_EDITOR and for the settings return false alike for an unset value, a bad
 * template and a failed spawn, so control simply moves on. Their failures go to standard error,
 * and only the error of the automatic choice reaches the caller. Editors are spawned detached, so
 * success means launched, not that the document was shown.
 */
#include "editor/open_in_editor.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "config/config_file.h"
#include "editor/desktop_editors.h"
#include "editor/editor_command.h"
#include "editor/editor_detection.h"
#include "platform/process.h"
#include "strings/unicode_case.h"
#include "strings/unicode_space.h"
#include "strings/utf8.h"

namespace quelto {

namespace {

// The program goes first in argv, followed by its arguments as separate words, so spaces in a path
// need no quoting.
std::expected<void, std::string> start(const EditorCommand& command) {
  std::vector<std::string> argv{command.program};
  argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
  return platform::spawn_detached(argv);
}

bool spawn_editor(const EditorCommand& command, std::string_view label) {
  auto started = start(command);
  if (!started) fmt::print(stderr, "{} spawn failed: {}, falling back to auto-detect\n", label, started.error());
  return started.has_value();
}

// A template setting, or the log line naming why it is skipped.
std::optional<EditorCommand> parsed_template(std::string_view value, std::string_view path, std::uint32_t line,
                                             std::string_view error_format) {
  auto command = parse_editor_template(value, path, line);
  // error_format must hold one "{}" for the reason. As a runtime string it is checked only when
  // used, and a malformed one throws. Its result is printed through a second "{}", so braces in
  // the reason are not read as a format.
  if (!command) fmt::print(stderr, "{}\n", fmt::format(fmt::runtime(error_format), command.error()));
  return command ? std::optional(std::move(*command)) : std::nullopt;
}

bool start_md_editor(std::string_view path, std::uint32_t line) {
  const char* raw = std::getenv("MD_EDITOR");
  // The null test must stay first, as the other two read the text.
  if (raw == nullptr || !is_valid_utf8(raw) || trim_unicode(raw).empty()) return false;
  const std::string_view value = raw;
  if (value.find("{file}") == std::string_view::npos) {
    return spawn_editor(plain_editor_command(value, path, line), "MD_EDITOR");
  }
  auto command = parsed_template(value, path, line, "MD_EDITOR template parse error: {}");
  return command && spawn_editor(*command, "MD_EDITOR");
}

// "notepad" is left out because it is started by name, without detection.
bool is_known_editor(std::string_view value) {
  return value == "subl" || value == "code" || value == "notepad++" || value == "emeditor";
}

// The tests run from the most specific form to the least: template, known id, desktop editor, bare
// command, program path. Moving the general ones up would give a known editor the wrong line
// arguments.
bool start_configured_editor(std::string_view path, std::uint32_t line) {
  const std::string value = load_config().editor;
  if (trim_unicode(value).empty()) return false;
  if (value.find("{file}") != std::string::npos) {
    auto command = parsed_template(value, path, line,
                                   "configured editor template parse error: {}, falling back to auto-detect");
    return command && spawn_editor(*command, "configured editor template");
  }
  if (is_known_editor(value)) {
    // When detection finds nothing, the id itself is tried as the command; if that fails to start,
    // the failure is logged and the automatic choice follows.
    return spawn_editor(known_editor_command(value, resolve_editor(value).value_or(value), path, line), value);
  }
  if (value == "notepad") return spawn_editor(known_editor_command("notepad", "notepad", path, line), "notepad");
  // A desktop editor of Linux takes the line its own way, not as a word after the path.
  if (auto desktop = desktop_editor_form(value, path, line)) return spawn_editor(*desktop, "configured editor");
  // A bare command such as "vim -R" is split into words. A value with a separator or an .exe
  // ending is kept whole, so "C:\My Tools\edit.exe" is not cut at its space.
  if (value.find_first_of("\\/") == std::string::npos && !unicode_lower(value).ends_with(".exe")) {
    return spawn_editor(plain_editor_command(value, path, line), "configured editor");
  }
  return spawn_editor(program_path_command(value, path, line), "configured editor");
}

// The known editors first; where none is installed (a Linux desktop), the user's $VISUAL or
// $EDITOR and then an installed desktop editor before Notepad, which only Windows has.
EditorCommand automatic_choice(std::string_view path, std::uint32_t line) {
  // Stands when neither of the first two is available and the last test finds "notepad++" present;
  // that chain changes the id only in the other cases.
  std::string_view id = "notepad++";
  if (editor_available("subl")) {
    id = "subl";
  } else if (editor_available("code")) {
    id = "code";
  } else if (!editor_available("notepad++")) {
    const EditorSurroundings around = system_surroundings();
    if (auto own = users_editor_command(around, path, line)) return *own;
    if (auto desktop = installed_desktop_editor(around, path, line)) return *desktop;
    // Detection has no keys for this id, so resolve_editor below yields nothing and the bare name
    // is used.
    id = "notepad";
  }
  // The chosen known editor was resolved while testing availability, so this reads the cache.
  return known_editor_command(id, resolve_editor(id).value_or(std::string(id)), path, line);
}

}  // namespace

std::expected<void, std::string> open_in_editor(const std::filesystem::path& document, std::uint32_t line) {
  const std::string path = utf8_lossy(document.native());
  // Short-circuiting keeps the configured editor from starting as well once MD_EDITOR has
  // launched.
  if (start_md_editor(path, line) || start_configured_editor(path, line)) return {};
  const EditorCommand chosen = automatic_choice(path, line);
  auto started = start(chosen);
  // Notepad is reached only when nothing else was found, so the hint is added for it alone; other
  // errors pass unchanged.
  if (!started && chosen.program == "notepad")
    return std::unexpected(started.error() + "; set VISUAL or EDITOR, or install a desktop text editor");
  return started;
}

}  // namespace quelto
