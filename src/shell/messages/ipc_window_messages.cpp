// Messages about the window, the theme, the update installer and the program's end.
#include <fmt/format.h>

#include <chrono>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "app_state/tab_queries.h"
#include "bastle/lib/params.h"
#include "bastle/updater/installer_check.h"
#include "pages/script_text.h"
#include "platform/installer.h"
#include "session/session_file.h"
#include "shell/messages/ipc_dispatch.h"
#include "shell/messages/ipc_message_groups.h"
#include "shell/messages/pdf_export.h"
#include "shell/window/exit_app.h"
#include "shell/window/window_frame.h"
#include "strings/ascii.h"
#include "strings/utf8.h"
#include "util/path_within.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

// Inside the canonical update folder, component by component, with the extension "exe" in any case.
bool is_in_update_folder(const fs::path& installer) {
  std::error_code error;
  const fs::path folder = fs::canonical(bastle::bastle_params().update_dir, error);
  if (error) return false;
  // Below the folder, never the folder itself.
  return installer != folder && path_is_within(folder, installer) &&
         ascii_lower(installer.extension().string()) == ".exe";
}

// Tells the page whose notice asked why the installer did not start: a message key and its value.
void report_not_started(const IpcContext& context, std::string_view key, std::string_view value_name,
                        std::string_view value) {
  platform::WebView* view = context.active_webview ? context.active_webview->view : nullptr;
  if (!view) return;
  const nlohmann::json reason = {{"key", key}, {std::string(value_name), utf8_lossy(value)}};
  view->evaluate(fmt::format("window.__mdUpdateInstallFailed&&window.__mdUpdateInstallFailed({})",
                             json_for_script(reason.dump())));
}

// Starts the offered installer and ends the program. Only the offered version's installer in the
// update folder, whose bytes still match the digest the update check stored, is started.
void launch_installer(const IpcContext& context, std::string_view text) {
  const fs::path document = current_tab(*context.state)->md_file->copy();
  std::error_code error;
  const fs::path installer = fs::canonical(fs::path(std::string(text)), error);
  if (error) {
    fmt::print(stderr, "[update] 安装包不存在: {}\n", text);
    return report_not_started(context, "update.installMissing", "path", text);
  }
  if (!fs::is_regular_file(installer, error) || !is_in_update_folder(installer) ||
      !bastle::is_verified_offered_installer(bastle::bastle_params(), installer)) {
    fmt::print(stderr, "[update] 拒绝非下载目录内的安装路径: {}\n", installer.string());
    return report_not_started(context, "update.installRefused", "path", installer.string());
  }
  if (auto started = platform::launch_installer(installer); !started) {
    fmt::print(stderr, "[update] 启动安装器失败（UAC 被拒或出错）code={}\n", started.error());
    if (!platform::installers_run_here())
      return report_not_started(context, "update.installUnsupported", "path", installer.string());
    return report_not_started(context, "update.installFailed", "msg", started.error());
  }
  // Only an installer that started ends the session: a refused one leaves the tabs as they were.
  clear_session(context.state->tabs_enabled, session_path());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  exit_app(*context.window, document);
}

}  // namespace

bool dispatch_window_message(const IpcContext& context, std::string_view message) {
  if (const auto value = message_argument(message, "theme-bar:")) {
    persist_theme_choice(*value);
  } else if (message == "theme:dark" || message == "theme:light" || message == "theme:system") {
    change_theme(context, message.substr(6));
  } else if (const auto installer = message_argument(message, "update-install:")) {
    launch_installer(context, *installer);
  } else if (message == "native-paste") {
    // accepted and ignored
  } else if (run_titlebar_command(context, message)) {
    // done
  } else if (message == "export-pdf" || message.starts_with("export-pdf:")) {
    export_pdf(context);
  } else if (message == "close-window" || message == "exit" || message == "titlebar:close") {
    if (context.request_close)
      context.request_close();
    else
      exit_with_window(context);
  } else {
    return false;
  }
  return true;
}

}  // namespace quelto
