/*
 * Covers two steps of monitor setup: turning X resource text into a display scale, and ordering
 * the listed monitors with that scale applied.
 */
#include "platform/x11/x_monitors.h"

#include <gtest/gtest.h>

namespace quelto::platform {
namespace {

TEST(XMonitors, TheScaleComesFromTheResourcesDpi) {
  // The scale is the dpi divided by 96, so 144 gives 1.5 and 192 gives 2.0. A missing or
  // unreadable number falls back to 1.0.
  const std::pair<std::string_view, double> cases[] = {
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
      {"Xft.dpi: 192", 2.0},
      {"Xft.dpi:\t96.0\n", 1.0},
      {"", 1.0},
      {"Xft.dpi:\thigh\n", 1.0},
      {"Xft.dpi:\t0\n", 1.0},  // no screen has that: the default holds
      {"Xcursor.size:\t48\n", 1.0},
  };
  for (const auto& [resources, scale] : cases) EXPECT_DOUBLE_EQ(scale_of_x_resources(resources), scale) << resources;
}

TEST(XMonitors, ThePrimaryComesFirstAndEmptyOnesAreLeftOut) {
  const std::vector<XMonitor> listed{
      {.rect = {.x = 0, .y = 0, .width = 1280, .height = 1024}},
      {.rect = {.x = 1280, .y = 0, .width = 0, .height = 0}},  // an output with no mode
      {.rect = {.x = 1280, .y = 0, .width = 2560, .height = 1440}, .primary = true},
  };
  // The primary moves from third place to the front, and both remaining monitors carry the one
  // scale passed in.
  EXPECT_EQ(monitors_primary_first(listed, 2.0),
            (std::vector<Monitor>{{.rect = {.x = 1280, .y = 0, .width = 2560, .height = 1440}, .scale = 2.0},
                                  {.rect = {.x = 0, .y = 0, .width = 1280, .height = 1024}, .scale = 2.0}}));
}

}  // namespace
}  // namespace quelto::platform
