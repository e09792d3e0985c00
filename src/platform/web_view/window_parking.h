#pragma once
// The browser windows behind views that are not shown.
#include <functional>
#include <string>

#include "platform/web_view/devtools_client.h"

namespace quelto::platform {

void set_window_bounds(DevToolsClient& client, long long window_id, DevToolsClient::Json bounds,
                       const std::function<void(std::string)>& on_error);

// Moves the window far off every screen, then minimizes it. Minimizing alone needs a window manager
// (a bare X server keeps "minimized" windows on screen); off screen alone would leave the window in
// the task bar.
void park_window(DevToolsClient& client, long long window_id, const std::function<void(std::string)>& on_error);

}  // namespace quelto::platform
