#pragma once
// The groups of page messages the dispatcher tries in turn; each answers true when the message was
// one of its forms (handled or ignored as malformed), false when the message is not its own.
#include <cstdint>
#include <optional>
#include <string_view>

#include "shell/context/ipc_context.h"

namespace quelto {

// The argument after `prefix`, when the message starts with it.
inline std::optional<std::string_view> message_argument(std::string_view message, std::string_view prefix) {
  if (!message.starts_with(prefix)) return std::nullopt;
  return message.substr(prefix.size());
}

bool dispatch_tab_message(const IpcContext& context, std::uint64_t sender, std::string_view message);
bool dispatch_file_message(const IpcContext& context, std::uint64_t sender, std::string_view message);
bool dispatch_window_message(const IpcContext& context, std::string_view message);

}  // namespace quelto
