#include "shell/window/window_frame.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

TEST(DragRestoreOrigin, ThePointerKeepsItsPlaceAcrossTheRestoredWindow) {
  struct Case {
    platform::PixelPoint cursor;
    platform::PixelRect maximized;
    std::uint32_t restored_width;
    platform::PixelPoint origin;
  };
  const Case cases[] = {
      // At the right end the restored window's right end is under the pointer.
      {{1919, 10}, {0, 0, 1920, 1040}, 1000, {920, -6}},
      // 40 % across: 40 % of the restored width lies left of the pointer.
      {{768, 5}, {0, 0, 1920, 1040}, 1000, {368, -11}},
      // A second monitor left of the first.
      {{-960, 30}, {-1920, 0, 1920, 1080}, 800, {-1360, 14}},
      // Outside the window the share is held to its edges; an empty window counts as the middle.
      {{2500, 16}, {0, 0, 1920, 1040}, 1000, {1500, 0}},
      {{100, 16}, {200, 0, 0, 0}, 1000, {-400, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drag_restore_origin(c.cursor, c.maximized, c.restored_width), c.origin)
        << c.cursor.x << "," << c.cursor.y;
  }
}

}  // namespace
}  // namespace quelto
