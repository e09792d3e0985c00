#pragma once
// Bringing a main window to the front from any process of the user. A window handle names the window
// across processes (the owner's process id and its window id); the owner listens for requests on an
// abstract local socket named after the handle, which disappears with the process. In the fake the
// request is also journalled (service "window", call "bring_to_front").
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "platform/window/window.h"

namespace quelto::platform {

// The handle other processes reach this process's window by; never 0.
std::uint64_t window_handle(const Window& window);

// Asks the owner of the window to show it in front. Nothing happens for 0 or a window that is gone.
void bring_window_to_front(std::uint64_t handle);

// Calls `on_request` (on a thread of its own) for every request to bring this window to the front,
// for the life of the process.
[[nodiscard]] std::expected<void, std::string> listen_for_front_requests(std::uint64_t handle,
                                                                         std::function<void()> on_request);

}  // namespace quelto::platform
