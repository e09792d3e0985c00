/*
 * Checks the conversion between the shell's window frames, in physical pixels with a scale, and
 * the browser's window bounds, in device-independent pixels. Going to the browser divides by the
 * scale, coming back multiplies by it, and a round trip must give the same frame. The window state
 * travels along and decides whether a place and size are sent at all.
 */
#include "platform/web_view/window_geometry.h"

#include <gtest/gtest.h>

namespace quelto::platform {
namespace {

using Json = DevToolsClient::Json;

TEST(WindowGeometry, ViewWindowsArePlacedInDeviceIndependentPixels) {
  struct Case {
    WindowFrame frame;
    PixelRect view;
    Json bounds;
  };
  const PixelRect client{.x = 300, .y = 150, .width = 1800, .height = 1200};
  // With scale 2 the child view's left edge is (300 + 10) / 2 = 155 and its top (150 + 20) / 2 =
  // 85, and 400 by 300 becomes 200 by 150. Maximized and fullscreen windows send their state
  // alone.
  const Case cases[] = {
      {{.client = client, .scale = 1.0}, {}, {{"windowState", "normal"}, {"left", 300}, {"top", 150}, {"width", 1800}, {"height", 1200}}},
      {{.client = client, .scale = 1.5}, {}, {{"windowState", "normal"}, {"left", 200}, {"top", 100}, {"width", 1200}, {"height", 800}}},
      // A child view with a size of its own keeps it, offset inside the client area.
      {{.client = client, .scale = 2.0}, {.x = 10, .y = 20, .width = 400, .height = 300},
       {{"windowState", "normal"}, {"left", 155}, {"top", 85}, {"width", 200}, {"height", 150}}},
      // Before the window has a size the browser keeps the window's own.
      {{.client = {.x = 3, .y = 4}, .scale = 1.0}, {}, {{"windowState", "normal"}, {"left", 3}, {"top", 4}}},
      {{.client = client, .state = WindowState::maximized, .scale = 1.5}, {}, {{"windowState", "maximized"}}},
      {{.client = client, .state = WindowState::fullscreen}, {}, {{"windowState", "fullscreen"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(view_window_bounds(c.frame, c.view), c.bounds) << c.bounds.dump();
}

TEST(WindowGeometry, AHiddenPageIsSizedAsItsWindowWouldBe) {
  const PixelRect client{.x = 300, .y = 150, .width = 1800, .height = 1200};
  // 1800 / 1.5 = 1200 and 1200 / 1.5 = 800, the same size the window bounds would carry.
  EXPECT_EQ(view_page_size({.client = client, .scale = 1.5}, {}), (PageSize{1200, 800}));
  EXPECT_EQ(view_page_size({.client = client, .scale = 2.0}, {.x = 10, .y = 20, .width = 400, .height = 300}),
            (PageSize{200, 150}));
  // A maximized window's client area is its monitor's.
  EXPECT_EQ(view_page_size({.client = client, .state = WindowState::maximized}, {}), (PageSize{1800, 1200}));
  // A client area without a size gives no page size, rather than one of zero.
  EXPECT_FALSE(view_page_size({.client = {.x = 3, .y = 4}}, {}));
}

TEST(WindowGeometry, BrowserWindowBoundsBecomeTheFrame) {
  // The opposite direction: 200 * 1.5 = 300 and 1200 * 1.5 = 1800.
  const auto frame = frame_of_window_bounds(
      Json{{"left", 200}, {"top", 100}, {"width", 1200}, {"height", 800}, {"windowState", "normal"}}, 1.5);
  ASSERT_TRUE(frame);
  EXPECT_EQ(*frame, (WindowFrame{.client = {.x = 300, .y = 150, .width = 1800, .height = 1200}, .scale = 1.5}));
  // The round trip through the browser gives back the frame the shell asked for.
  EXPECT_EQ(frame_of_window_bounds(view_window_bounds(*frame, {}), 1.5), frame);

  const auto maximized = frame_of_window_bounds(
      Json{{"left", 0}, {"top", 0}, {"width", 1280}, {"height", 800}, {"windowState", "maximized"}}, 1.0);
  ASSERT_TRUE(maximized);
  EXPECT_EQ(maximized->state, WindowState::maximized);

  // In turn: not an object, a width of zero, a width that is text, and an unknown window state.
  // Each gives no frame instead of a guessed one.
  for (const Json& unreadable : {Json::array(), Json{{"left", 0}, {"top", 0}, {"width", 0}, {"height", 800}},
                                 Json{{"width", "wide"}, {"height", 800}},
                                 Json{{"width", 10}, {"height", 10}, {"windowState", "docked"}}}) {
    EXPECT_FALSE(frame_of_window_bounds(unreadable, 1.0)) << unreadable.dump();
  }
}

}  // namespace
}  // namespace quelto::platform
