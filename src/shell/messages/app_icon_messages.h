#pragma once
// The page messages that change the program's icon, from the main window and from the welcome and
// settings window: "pick-app-icon" asks for a picture and makes it the icon, "reset-app-icon" goes
// back to the built-in one. The page hears the outcome through window.__mdAppIconUpdated.
#include <string_view>

#include "platform/window/window.h"
#include "shell/context/ipc_context.h"

namespace quelto {

// True for those two messages, whatever came of them; false for any other, which the caller handles.
// Main thread only: the file dialog blocks it until the user decides.
bool pick_app_icon(std::string_view message, platform::Window& window, const ActiveWebView& active);

// The reply to the page shown now: success, or failure with the error text.
void notify_app_icon_updated(const ActiveWebView& active, bool success, std::string_view message);

// The script of that reply.
std::string app_icon_updated_script(bool success, std::string_view message);

}  // namespace quelto
