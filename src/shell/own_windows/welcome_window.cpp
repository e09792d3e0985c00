/*
 * Runs the welcome page in its own window and acts on what the page or a drop asks for. The start
 * loads the configuration, sets the language, starts the server and then opens the window on its
 * address. A document is not opened here but in a new process, after which this one ends; an
 * external address leaves the window open.
 */
#include "shell/own_windows/welcome_window.h"

#include <fmt/format.h>

#include "bastle_host/init_bastle.h"
#include "config/config_file.h"
#include "i18n/i18n.h"
#include "i18n/language.h"
#include "platform/process.h"
#include "shell/window/drop_target.h"
#include "shell/messages/open_external.h"
#include "shell/own_windows/own_window.h"

namespace quelto {

// With bound true and the settings mode the query is "?bound=1&settings=1"; in the welcome mode
// the second part is left out.
std::string welcome_page_url(std::uint16_t port, bool bound, WelcomeMode mode) {
  return fmt::format("http://127.0.0.1:{}/?bound={}{}", port, bound ? 1 : 0,
                     mode == WelcomeMode::settings ? "&settings=1" : "");
}

// The prefix is cut off and the rest kept unchanged: "open:/tmp/a.md" gives open_document with
// "/tmp/a.md".
WelcomeMessageOutcome classify_welcome_message(std::string_view message) {
  using Kind = WelcomeMessageOutcome::Kind;
  if (message.starts_with("open:")) return {Kind::open_document, std::string(message.substr(5))};
  if (message.starts_with("external:")) return {Kind::external, std::string(message.substr(9))};
  // Whatever has neither prefix, an empty message too, means exit. Icon messages would also end
  // here, so run_welcome_window must keep app_icon_messages on.
  return {Kind::exit, {}};
}

// True means that the new process was started, not that it could open the document.
bool open_in_new_process(const std::filesystem::path& path) {
  const auto argument = platform::path_argument(path);
  if (!argument) return false;
  const std::string arguments[] = {*argument};
  return platform::start_own_instance(arguments).has_value();
}

namespace {

void handle_welcome_ipc(const std::string& message) {
  const WelcomeMessageOutcome outcome = classify_welcome_message(message);
  switch (outcome.kind) {
    case WelcomeMessageOutcome::Kind::external:
      open_external(outcome.argument);
      // Returns instead of breaking, since the code after the switch ends the process.
      return;
    case WelcomeMessageOutcome::Kind::open_document:
      (void)open_in_new_process(outcome.argument);  // a failed start is ignored: the window ends anyway
      break;
    case WelcomeMessageOutcome::Kind::exit:
      break;
  }
  end_own_window_process();
}

void handle_welcome_drop(const std::vector<std::filesystem::path>& paths) {
  const auto target = pick_drop_target(paths);
  // A drop without a usable target leaves the window as it is.
  if (!target) return;
  (void)open_in_new_process(target->path);
  end_own_window_process();
}

}  // namespace

std::expected<void, std::string> run_welcome_window(WelcomeMode mode, const WelcomeServices& services) {
  const AppConfig config = load_config();
  init_bastle();
  set_language(resolve_language(config.language));
  auto server = start_own_server(
      [&services](Runtime& runtime, const std::string& token) { return build_welcome_router(services, token, runtime); },
      "welcome");
  if (!server) return std::unexpected(server.error());
  // Asked once, for the address; the page's query does not follow a later change.
  const bool bound = services.association().bound;
  return run_own_window(*server, {.title = "quelto",
                                  .width = 960,
                                  .height = 700,
                                  .min_width = 800,
                                  .min_height = 600,
                                  .page_url = welcome_page_url(server->port, bound, mode),
                                  .theme = config.theme,
                                  .app_icon_messages = true,
                                  .on_message = handle_welcome_ipc,
                                  .on_drop = handle_welcome_drop});
}

}  // namespace quelto
