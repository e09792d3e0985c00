#pragma once
// SIGINT (Ctrl-C in the terminal that started the program) and SIGTERM (a session or service
// manager ending it) as a request to close, so that the program ends the way closing its window does.
#include <expected>
#include <functional>
#include <string>

namespace quelto::platform {

// From now on the first SIGINT or SIGTERM calls `on_request` once, on a thread of its own, instead of
// ending the process; a further one ends the process at once, as both did before.
[[nodiscard]] std::expected<void, std::string> listen_for_termination_signals(std::function<void()> on_request);

}  // namespace quelto::platform
