/*
 * Runs a window that compares two files. A local server is started first to serve the comparison
 * page, then the window loads that page from the server's port and stays until it ends. Its
 * messages go to a handler of its own, which knows only the ways to exit.
 */
#include "shell/own_windows/diff_window.h"

#include <fmt/format.h>

#include "config/config_file.h"
#include "i18n/i18n.h"
#include "server/diffview/diff_router.h"
#include "shell/own_windows/own_window.h"

namespace quelto {

namespace {

void handle_diff_ipc(const std::string& message) {
  if (is_diff_exit_message(message)) end_own_window_process();
  fmt::print(stderr, "[IPC][diff] 未识别的消息，已忽略: {}\n", message);
}

}  // namespace

// Only file names are shown, so equal names from different folders look the same in the title.
std::string diff_window_title(const std::filesystem::path& left, const std::filesystem::path& right) {
  return fmt::format("{} \u2194 {} \u00b7 {}", left.filename().string(), right.filename().string(),
                     tr_plain("diff.title"));
}

bool is_diff_exit_message(std::string_view message) {
  return message == "exit" || message == "close-window" || message == "titlebar:close";
}

std::expected<void, std::string> run_diff_window(const std::filesystem::path& left, const std::filesystem::path& right) {
  // The router callback holds this by reference. Declared before server, it is destroyed after it.
  const ComparisonFiles files{.left = left, .right = right};
  auto server = start_own_server(
      [&files](Runtime& runtime, const std::string&) { return build_diff_router(files, runtime); }, "diff");
  // Without a server there is no port for page_url, so the error is returned before any window
  // opens.
  if (!server) return std::unexpected(server.error());
  return run_own_window(*server, {.title = diff_window_title(left, right),
                                  .width = 1100,
                                  .height = 720,
                                  .min_width = 720,
                                  .min_height = 480,
                                  .page_url = fmt::format("http://127.0.0.1:{}/", server->port),
                                  .theme = load_config().theme,
                                  .on_message = handle_diff_ipc,
                                  // Files dropped here are neither opened nor shown.
                                  .on_drop = [](const std::vector<std::filesystem::path>&) {}});
}

}  // namespace quelto
