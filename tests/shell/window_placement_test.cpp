/*
 * Checks both directions of the remembered window place. initial_placement() turns a saved
 * configuration and the connected monitors into a client rectangle and a maximized flag;
 * store_window_placement() writes the place at exit back into the configuration. Both work on
 * plain values here, so the tests open no window and need no screen.
 */
#include "shell/window/window_placement.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

using platform::Monitor;
using platform::PixelRect;

const Monitor kPrimary{.rect = {.x = 0, .y = 0, .width = 1920, .height = 1080}, .scale = 1.0};
// Adjoins the primary monitor: x = 1920 is the first column here and one past the last column
// there.
const Monitor kSecond{.rect = {.x = 1920, .y = 0, .width = 2560, .height = 1440}, .scale = 1.5};

// Leaves the maximized flag and the saved monitor at their defaults; tests that need them set them
// afterwards.
AppConfig saved(std::uint32_t width, std::uint32_t height, std::int32_t x, std::int32_t y) {
  AppConfig config;
  config.window_width = width;
  config.window_height = height;
  config.window_x = x;
  config.window_y = y;
  return config;
}

TEST(WindowPlacement, OpensWhereItWasOrCentredOnThePrimaryMonitor) {
  AppConfig maximized_on_second = saved(1000, 700, 100, 100);
  maximized_on_second.window_maximized = true;
  // The saved position 100, 100 lies on the primary monitor, so opening at 1920, 0 shows that the
  // saved monitor wins for a maximized window.
  maximized_on_second.window_mon_x = 1920;
  maximized_on_second.window_mon_y = 0;
  AppConfig maximized_without_monitor = maximized_on_second;
  // With one coordinate gone, the saved monitor counts as not given at all.
  maximized_without_monitor.window_mon_y.reset();

  struct Case {
    const char* name;
    AppConfig config;
    std::vector<Monitor> monitors;
    // Centring halves the space left over: (1920 - 1200) / 2 = 360 and (1080 - 800) / 2 = 140. The
    // default size is multiplied by the scale, so 1.25 gives 1500 x 1000, while a saved size is
    // used as it is, even on kSecond with its 1.5. Where the window is larger than the monitor,
    // the negative remainder becomes 0.
    PixelRect client;
    bool maximized;
  };
  const Case cases[] = {
      {"fresh configuration: 1200 x 800 centred", AppConfig{}, {kPrimary}, {360, 140, 1200, 800}, false},
      {"default size scaled for the primary monitor", AppConfig{},
       {Monitor{.rect = {.x = 0, .y = 0, .width = 2560, .height = 1440}, .scale = 1.25}}, {530, 220, 1500, 1000}, false},
      {"saved place on a connected monitor", saved(1000, 700, 2000, 50), {kPrimary, kSecond}, {2000, 50, 1000, 700},
       false},
      {"saved place on a disconnected monitor: centred, saved size", saved(1000, 700, 2000, 50), {kPrimary},
       {460, 190, 1000, 700}, false},
      {"a monitor's right edge is not on it", saved(1000, 700, 1920, 0), {kPrimary}, {460, 190, 1000, 700}, false},
      {"a window larger than the monitor sits at its corner", saved(2500, 1200, -5000, 0), {kPrimary},
       {0, 0, 2500, 1200}, false},
      {"only one saved size given: default size, centred", saved(1000, 0, 10, 10), {kPrimary},
       {360, 140, 1200, 800}, false},
      {"maximized reopens on its monitor", maximized_on_second, {kPrimary, kSecond}, {1920, 0, 1000, 700}, true},
      {"maximized without a saved monitor: centred", maximized_without_monitor, {kPrimary, kSecond}, {460, 190, 1000, 700},
       true},
  };
  for (const Case& each : cases) {
    const InitialPlacement placement = initial_placement(each.config, each.monitors);
    EXPECT_EQ(placement.client, each.client) << each.name;
    EXPECT_EQ(placement.maximized, each.maximized) << each.name;
  }
}

TEST(WindowPlacement, ExitKeepsTheNormalSizeOfAMaximizedWindow) {
  AppConfig config = saved(1000, 700, 30, 40);
  // Without a normal rectangle the saved size and position stay at 1000 and 30; only the monitor
  // and the flag are written.
  store_window_placement({.normal = std::nullopt, .monitor_x = 1920, .monitor_y = 0, .maximized = true}, config);
  EXPECT_EQ(config.window_width, 1000u);
  EXPECT_EQ(config.window_x, 30);
  EXPECT_EQ(config.window_mon_x, 1920);
  EXPECT_TRUE(config.window_maximized);

  // Starts from what the first call left, so it also shows the flag being cleared and the old size
  // replaced.
  store_window_placement({.normal = PixelRect{.x = 5, .y = 6, .width = 800, .height = 600}, .monitor_x = 0,
                          .monitor_y = 0, .maximized = false},
                         config);
  EXPECT_EQ(config.window_width, 800u);
  EXPECT_EQ(config.window_height, 600u);
  EXPECT_EQ(config.window_x, 5);
  EXPECT_EQ(config.window_y, 6);
  EXPECT_FALSE(config.window_maximized);
}

}  // namespace
}  // namespace quelto
