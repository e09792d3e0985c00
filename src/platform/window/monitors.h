#pragma once
// The monitors the window layer places windows on: QUELTO_FAKE_MONITORS when set (tests), else on a
// desktop those of the X screen, else one 1920x1080 monitor at scale 1.0.
#include <optional>
#include <string_view>
#include <vector>

#include "platform/web_view/web_view.h"

namespace quelto::platform {

struct Monitor {
  PixelRect rect;  // in physical pixels
  double scale = 1.0;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// "WIDTHxHEIGHT+X+Y" with an optional "@SCALE", entries separated by ","; the first is the primary
// monitor. Offsets may be negative ("+-1280+0"). Nothing when any entry is malformed.
std::optional<std::vector<Monitor>> parse_monitors(std::string_view text);

// QUELTO_FAKE_MONITORS when it parses, else (not under the fake platform) the X screen's monitors,
// else the default monitor. Never empty; the first is primary.
std::vector<Monitor> connected_monitors();

// The monitor whose rectangle holds the point (x in [mx, mx + mw), y likewise), if any.
std::optional<Monitor> monitor_containing(const std::vector<Monitor>& monitors, std::int32_t x, std::int32_t y);

}  // namespace quelto::platform
