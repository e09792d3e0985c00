#pragma once
// The receiving end of the messages a tab's page posts through window.ipc.postMessage. Main thread.
#include <cstdint>
#include <string>

#include "shell/ipc_context.h"

namespace quelto {

// "tab-ready", "tab-parsed" and "tab-loading" set the sender tab's flags; "close-window", "exit" and
// "titlebar:close" end the program; every other message goes to the tab messages' dispatcher.
void handle_ipc_message(const IpcContext& context, std::uint64_t sender, const std::string& message);

// The window's close: the session is cleared as the settings say, then the process ends.
[[noreturn]] void exit_with_window(const IpcContext& context);

}  // namespace quelto
