/*
 * Reports a failed start on stderr, in the debug log and in a dialog. When the error text mentions
 * WebView2, it first renames the browser profile aside and starts the program again with the same
 * arguments. An environment variable marks that new process, so a second failure ends in the
 * dialog instead of another restart.
 */
#include "shell/run/startup_failure.h"

#include <fmt/format.h>

#include <cstdio>
#include <span>
#include <system_error>

#include "config/config_file.h"
#include "debug_log/debug_log.h"
#include "i18n/i18n.h"
#include "i18n/language.h"
#include "platform/dialogs.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "shell/window/webview_data_dir.h"
#include "util/unix_time.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

constexpr const char* kResetVariable = "QUELTO_UDF_RESET";

// Moves the profile aside; false when it exists and could not be moved (the dialog then says how to
// remove it by hand).
bool move_profile_aside() {
  const fs::path profile = cached_webview_data_dir();
  std::error_code error;
  // No profile counts as success, so the restart is still tried.
  if (!fs::exists(profile, error)) return true;
  // The time suffix keeps earlier backups apart: a profile "p" at second 1700000000 becomes
  // "p.broken-1700000000".
  const fs::path aside = fs::path(profile.string() + fmt::format(".broken-{}", now_unix_secs()));
  fs::rename(profile, aside, error);
  if (error) {
    debug_log(fmt::format("[instance] WebView2 用户数据目录改名失败（{}）: {}", error.message(), profile.string()));
    return false;
  }
  debug_log(fmt::format("[instance] WebView2 用户数据目录疑似坏档，已改名备份: {} -> {}", profile.string(),
                        aside.string()));
  return true;
}

bool restart_after_reset() {
  if (platform::env_value(kResetVariable)) return false;
  const std::vector<std::string> arguments = platform::own_arguments();
  // Drops the program's own name; subspan(1) on an empty list would be undefined.
  const std::span<const std::string> rest =
      arguments.empty() ? std::span<const std::string>() : std::span(arguments).subspan(1);
  return platform::start_own_instance(rest, {{kResetVariable, "1"}}).has_value();
}

}  // namespace

void show_startup_failure(const std::string& error) {
  std::string text = error;
  fmt::print(stderr, "Error: {}\n", text);
  debug_log("[启动失败] " + text);
  // Must precede the tr lookups below, which give the dialog its language.
  set_language(resolve_language(load_config().language));

  std::string message_key = "native.startupFailedMsg";
  if (text.find("WebView2") != std::string::npos) {
    message_key = "native.webviewInitFailedMsg";
    if (move_profile_aside()) {
      if (restart_after_reset()) {
        debug_log("[启动失败] WebView2 环境创建失败，已重置浏览器缓存目录并自动重启");
        platform::end_process(0);
      }
      // Reached when the profile is out of the way but no new process started: this run is already
      // the retry, or the launch failed.
      text += "\n\n" + tr_plain("native.webviewInitReset");
    }
  }
  (void)platform::message_box({.text = tr(message_key, {{"err", text}}),
                               .caption = tr_plain("native.startupFailedTitle"),
                               .buttons = platform::MessageBoxButtons::ok,
                               .icon = platform::MessageBoxIcon::error});
}

}  // namespace quelto
