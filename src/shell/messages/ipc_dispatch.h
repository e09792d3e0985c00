#pragma once
// The receiving end of the messages a tab's page posts through window.ipc.postMessage. Main thread.
#include <cstdint>
#include <string>

#include "shell/context/ipc_context.h"

namespace quelto {

// Recognises the message by its exact text or prefix and acts on it or posts an event; malformed
// arguments make it do nothing, unknown messages are logged.
void handle_ipc_message(const IpcContext& context, std::uint64_t sender, const std::string& message);

// The window's close: the session is cleared as the settings say, then the process ends.
[[noreturn]] void exit_with_window(const IpcContext& context);

}  // namespace quelto
