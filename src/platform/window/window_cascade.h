#pragma once
// A new main window must not open exactly over another instance's window, where it would hide it
// and look like the same window: it steps down and to the right of it, as desktops cascade windows.
#include <vector>

#include "platform/window/monitors.h"

namespace quelto::platform {

// The wanted client rectangle, moved by a step (32 logical pixels each way) while another window's
// top-left corner stands at its top-left corner; a step that would take it past the monitor's
// right or bottom edge starts again at the monitor's top-left corner.
PixelRect cascaded_past(PixelRect wanted, const std::vector<PixelRect>& others, const Monitor& monitor);

// The same against the program's windows on the desktop now (none without one).
PixelRect clear_of_program_windows(PixelRect wanted, const std::vector<Monitor>& monitors);

}  // namespace quelto::platform
