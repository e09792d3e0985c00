#pragma once
// The monitors of the X screen the browser shows its windows on, and whether a window manager runs there.
#include <optional>
#include <string_view>
#include <vector>

#include "platform/window/monitors.h"

namespace quelto::platform {

// The screen's monitors as XRandR lists them, the primary one first (without XRandR, the whole
// screen), at the scale the X resources set ("Xft.dpi"; 96 dots per inch is scale 1.0), which is the
// one the browser uses. Nothing without an X display (DISPLAY unset, no server, no libX11).
std::optional<std::vector<Monitor>> x_screen_monitors();

// Whether a window manager runs on the X screen (it names its window on the root window, as the
// desktop standard asks). False without an X display.
bool x_window_manager_running();

// The scale of an X resource text ("Xft.dpi:\t144" gives 1.5); 1.0 when it sets no usable dpi.
double scale_of_x_resources(std::string_view resources);

struct XMonitor {
  PixelRect rect;
  bool primary = false;
};
// The monitors in the window layer's order: the primary one first, the rest as listed.
std::vector<Monitor> monitors_primary_first(const std::vector<XMonitor>& listed, double scale);

}  // namespace quelto::platform
