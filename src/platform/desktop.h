#pragma once
// Whether a graphical desktop is there to show windows and dialogs on.
namespace quelto::platform {

// True when DISPLAY or WAYLAND_DISPLAY names one.
bool has_desktop();

}  // namespace quelto::platform
