/*
 * Chooses what the process does from its arguments and turns the outcome into an exit code. After
 * the platform set-up, app_main takes the modifiers out and runs the start-up preparation unless
 * the first argument skips it. It then branches: no argument gives the saved session or the
 * welcome window, a leading dash gives a special mode, and the rest is a document to open.
 */
#include "entry/app_main.h"

#include <cstdio>
#include <filesystem>

#include "config/config_file.h"
#include "config/resolved_document.h"
#include "entry/command_line.h"
#include "entry/desktop_handover.h"
#include "entry/exit_code.h"
#include "entry/special_modes.h"
#include "entry/startup_preparation.h"
#include "entry/welcome_start.h"
#include "i18n/i18n.h"
#include "platform/descriptor_limit.h"
#include "platform/environment.h"
#include "session/session_file.h"
#include "shell/run/run_app.h"
#include "webview_runtime/runtime_check.h"

namespace quelto {
namespace {

// The saved session (kind session), or a blank start.
StartTarget saved_session_or_blank() {
  auto session = load_session(session_path());
  // A session that cannot be loaded is no error here; the default target is the blank start.
  if (!session) return {};
  return {.kind = StartTarget::Kind::session, .session = std::move(*session)};
}

// Needs at least two arguments, since it reads index 1 unchecked; app_main calls it only then.
int open_document(const CommandLine& line) {
  const std::string& path = line.arguments[1];
  const auto document = resolve_document(path);
  if (!document) {
    const char* key = document.error() == UnopenableDocument::missing ? "cli.fileNotExist" : "cli.fileNotRegular";
    const std::string message = tr(key, {{"path", path}}) + "\n";
    std::fwrite(message.data(), 1, message.size(), stderr);
    return 1;
  }
  return exit_code_of(run_app({.target = {.kind = StartTarget::Kind::document, .document = *document},
                               .new_window = line.new_window,
                               .locate_line = line.locate_line}));
}

int start_without_document() {
  if (!check_webview2_runtime()) return 0;
  // A setting that is absent counts as off, which leads to the welcome window.
  if (load_config().ui.tabs_enabled.value_or(false)) return exit_code_of(run_app({.target = saved_session_or_blank()}));
  return exit_code_of(open_welcome_window(WelcomeMode::welcome));
}

}  // namespace

int app_main(int argc, char** argv) {
  platform::raise_descriptor_limit();
  platform::init_platform_environment();
  hand_desktop_operations_to_server();
  const auto line = read_modifiers(std::vector<std::string>(argv, argv + argc));
  if (!line) {
    std::fputs("usage: quelto --new-window <file.md>\n", stderr);
    return 1;
  }
  const bool has_argument = line->arguments.size() > 1;
  if (!has_argument || !skips_startup_preparation(line->arguments[1])) run_startup_preparation();
  // Has to come before the next line, which reads arguments[1].
  if (!has_argument) return start_without_document();
  if (line->arguments[1].starts_with('-')) return run_special_mode(line->arguments);
  return open_document(*line);
}

}  // namespace quelto
