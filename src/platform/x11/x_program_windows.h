#pragma once
// Where the program's windows already stand on the X screen: those of other instances, which a new
// main window should not cover exactly.
#include <vector>

#include "platform/web_view/web_view.h"

namespace quelto::platform {

// The viewable windows of the class "quelto" on the screen (client windows, inside a window
// manager's frames too), in physical pixels; nothing without an X display.
std::vector<PixelRect> x_program_windows();

}  // namespace quelto::platform
