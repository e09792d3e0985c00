/*
 * Shifts a wanted window rectangle until its top-left corner differs from those of the other
 * rectangles or the tries run out. clear_of_program_windows gathers the inputs, the program's
 * windows on the X screen and the monitor holding the wanted corner, and cascaded_past does the
 * arithmetic on them.
 */
#include "platform/window/window_cascade.h"

#include <algorithm>
#include <cmath>

#include "platform/environment.h"
#include "platform/x11/x_program_windows.h"

namespace quelto::platform {

PixelRect cascaded_past(PixelRect wanted, const std::vector<PixelRect>& others, const Monitor& monitor) {
  const auto step = static_cast<std::int32_t>(std::lround(32 * monitor.scale));
  const auto taken = [&](const PixelRect& place) {
    return std::ranges::any_of(others, [&](const PixelRect& other) { return other.x == place.x && other.y == place.y; });
  };
  // The edges are summed in 64 bits so that a position plus an unsigned width cannot wrap.
  const std::int64_t right = static_cast<std::int64_t>(monitor.rect.x) + monitor.rect.width;
  const std::int64_t bottom = static_cast<std::int64_t>(monitor.rect.y) + monitor.rect.height;
  // Each other window can push it once at the most.
  for (std::size_t tries = 0; tries < others.size() && taken(wanted); ++tries) {
    wanted.x += step;
    wanted.y += step;
    if (wanted.x + static_cast<std::int64_t>(wanted.width) > right || wanted.y + static_cast<std::int64_t>(wanted.height) > bottom) {
      wanted.x = monitor.rect.x;
      wanted.y = monitor.rect.y;
    }
  }
  return wanted;
}

PixelRect clear_of_program_windows(PixelRect wanted, const std::vector<Monitor>& monitors) {
  if (platform_kind() == PlatformKind::fake) return wanted;
  const auto monitor = monitor_containing(monitors, wanted.x, wanted.y);
  // monitors must not be empty: its first entry stands in when none holds the corner.
  return cascaded_past(wanted, x_program_windows(), monitor ? *monitor : monitors.front());
}

}  // namespace quelto::platform
