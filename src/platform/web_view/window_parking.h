#pragma once
// The browser windows behind views that are not shown.
#include <functional>
#include <string>

#include "platform/web_view/devtools_client.h"

namespace quelto::platform {

void set_window_bounds(DevToolsClient& client, long long window_id, DevToolsClient::Json bounds,
                       const std::function<void(std::string)>& on_error);

// Hides the window. Under a window manager it is minimized where it is, so that it comes back in
// place whoever restores it; a bare X server keeps "minimized" windows on screen, so there it is
// moved far off every screen first.
void park_window(DevToolsClient& client, long long window_id, bool window_manager,
                 const std::function<void(std::string)>& on_error);

}  // namespace quelto::platform
