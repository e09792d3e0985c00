#pragma once
// Where the main window opens, from the placement saved at the last exit and the monitors connected
// now, and what is saved back at exit.
#include <cstdint>
#include <optional>
#include <vector>

#include "config/app_config.h"
#include "platform/window/monitors.h"

namespace quelto {

struct InitialPlacement {
  platform::PixelRect client;  // outer top-left corner and client size in physical pixels
  bool maximized = false;
};

// The saved size, else 1200 x 800 scaled for the primary monitor; the saved position (the monitor's
// origin for a maximized window) when it lies on a connected monitor, else centred on the primary.
InitialPlacement initial_placement(const AppConfig& config, const std::vector<platform::Monitor>& monitors);

struct WindowPlacementSnapshot {
  std::optional<platform::PixelRect> normal;  // none while maximized or minimized
  std::int32_t monitor_x = 0, monitor_y = 0;  // origin of the monitor the window is on
  bool maximized = false;
};

// Writes the placement keys; the normal size and position keep their old values when there is none.
void store_window_placement(const WindowPlacementSnapshot& placement, AppConfig& config);

}  // namespace quelto
