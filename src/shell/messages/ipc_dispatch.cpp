/*
 * Offers each page message to the tab, file and window groups in that order, stopping at the first
 * that answers true, and holds the shared way out of the program.
 */
#include "shell/messages/ipc_dispatch.h"

#include <fmt/format.h>

#include "app_state/tab_queries.h"
#include "session/session_file.h"
#include "shell/messages/ipc_message_groups.h"
#include "shell/window/exit_app.h"

namespace quelto {

void exit_with_window(const IpcContext& context) {
  // The path is copied and the session cleared first, because exit_app does not come back.
  const std::filesystem::path document = current_tab(*context.state)->md_file->copy();
  clear_session(context.state->tabs_enabled, session_path());
  exit_app(*context.window, document);
}

void handle_ipc_message(const IpcContext& context, std::uint64_t sender, const std::string& message) {
  if (dispatch_tab_message(context, sender, message) || dispatch_file_message(context, sender, message) ||
      dispatch_window_message(context, message))
    return;
  fmt::print(stderr, "[IPC] 未识别的消息，已忽略: {}\n", message);
}

}  // namespace quelto
