/*
 * Checks where a new window goes when others already occupy its place: it moves diagonally by a
 * fixed step, scaled with the monitor, until the place is free, and returns to the monitor's
 * corner when it would cross the edge.
 */
#include "platform/window/window_cascade.h"

#include <gtest/gtest.h>

namespace quelto::platform {
namespace {

TEST(WindowCascade, StepsPastOtherWindowsAndWrapsAtTheMonitorsEdge) {
  const Monitor monitor{.rect = {.x = 0, .y = 0, .width = 1280, .height = 800}, .scale = 1.0};
  const PixelRect wanted{.x = 60, .y = 0, .width = 1200, .height = 700};
  const PixelRect small{.x = 100, .y = 100, .width = 400, .height = 300};
  struct Case {
    const char* what;
    PixelRect wanted;
    std::vector<PixelRect> others;
    std::pair<std::int32_t, std::int32_t> expected;
  };
  // A window one pixel away does not count as being in the place. In the last case 60 + 32 + 1200
  // = 1292 exceeds the width of 1280, hence the corner.
  const Case cases[] = {
      {"free place", small, {{.x = 101, .y = 100, .width = 10, .height = 10}}, {100, 100}},
      {"one window there", small, {small}, {132, 132}},
      {"a cascade of two", small, {small, {.x = 132, .y = 132, .width = 400, .height = 300}}, {164, 164}},
      {"past the right edge: the corner", wanted, {wanted}, {0, 0}},
  };
  for (const Case& each : cases) {
    const PixelRect placed = cascaded_past(each.wanted, each.others, monitor);
    EXPECT_EQ(std::pair(placed.x, placed.y), each.expected) << each.what;
    EXPECT_EQ(std::pair(placed.width, placed.height), std::pair(each.wanted.width, each.wanted.height)) << each.what;
  }
  const Monitor scaled{.rect = {.x = 1920, .y = 0, .width = 2560, .height = 1440}, .scale = 1.5};
  const PixelRect on_second{.x = 2000, .y = 10, .width = 800, .height = 600};
  // The step of 32 grows to 32 * 1.5 = 48, so 2000 becomes 2048.
  EXPECT_EQ(cascaded_past(on_second, {on_second}, scaled).x, 2048);
}

}  // namespace
}  // namespace quelto::platform
