/*
 * Works out where a window opens and copies a closing window's placement back into the config. The
 * size is settled first because centring depends on it. One candidate position is then picked, and
 * it counts only if a connected monitor contains it. Both functions use the same config fields, so
 * what one stores the other reads.
 */
#include "shell/window/window_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quelto {

namespace {

constexpr std::uint32_t kDefaultWidth = 1200;
constexpr std::uint32_t kDefaultHeight = 800;

// At scale 1.5 a logical 1200 becomes 1800. The clamp must come before the cast, since converting
// an out-of-range double to an integer is undefined.
std::uint32_t scaled_default(std::uint32_t logical, double scale) {
  const double physical = std::floor(logical * scale);
  return static_cast<std::uint32_t>(std::clamp(physical, 0.0, double(std::numeric_limits<std::uint32_t>::max())));
}

// A window larger than its monitor starts at the monitor's origin; the test keeps the unsigned
// subtraction from wrapping. Origin 1920, monitor 2560 and window 1200 give 1920 + 680 = 2600.
std::int32_t centred(std::int32_t origin, std::uint32_t monitor, std::uint32_t window) {
  const std::uint32_t spare = monitor > window ? monitor - window : 0;
  return static_cast<std::int32_t>(origin + static_cast<std::int64_t>(spare / 2));
}

}  // namespace

// `monitors` must hold at least one entry, and its first is taken as the primary.
InitialPlacement initial_placement(const AppConfig& config, const std::vector<platform::Monitor>& monitors) {
  const platform::Monitor& primary = monitors.front();
  const bool saved_size = config.window_width != 0 && config.window_height != 0;
  platform::PixelRect client{
      .width = saved_size ? config.window_width : scaled_default(kDefaultWidth, primary.scale),
      .height = saved_size ? config.window_height : scaled_default(kDefaultHeight, primary.scale)};

  std::optional<std::pair<std::int32_t, std::int32_t>> candidate;
  if (config.window_maximized) {
    if (config.window_mon_x && config.window_mon_y) candidate = {*config.window_mon_x, *config.window_mon_y};
  } else if (saved_size) {
    candidate = {config.window_x, config.window_y};
  }

  if (candidate && platform::monitor_containing(monitors, candidate->first, candidate->second)) {
    client.x = candidate->first;
    client.y = candidate->second;
  } else {
    client.x = centred(primary.rect.x, primary.rect.width, client.width);
    client.y = centred(primary.rect.y, primary.rect.height, client.height);
  }
  return {.client = client, .maximized = config.window_maximized};
}

void store_window_placement(const WindowPlacementSnapshot& placement, AppConfig& config) {
  if (placement.normal) {
    config.window_width = placement.normal->width;
    config.window_height = placement.normal->height;
    config.window_x = placement.normal->x;
    config.window_y = placement.normal->y;
  }
  config.window_mon_x = placement.monitor_x;
  config.window_mon_y = placement.monitor_y;
  config.window_maximized = placement.maximized;
}

}  // namespace quelto
