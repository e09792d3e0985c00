/*
 * Checks the icon data a window hands to X11 and the marker title by which a window's number is
 * found again.
 */
#include "platform/x11/x_window_hints.h"

#include <gtest/gtest.h>

namespace quelto::platform {
namespace {

TEST(XWindowHints, AnIconBecomesItsSizeThenArgbPixels) {
  const WindowIcon icon{.width = 2, .height = 1, .rgba = {0x11, 0x22, 0x33, 0xff, 0xaa, 0xbb, 0xcc, 0x00}};
  // Width and height lead, then one value per pixel with alpha moved to the top byte: 11 22 33 ff
  // becomes 0xff112233.
  EXPECT_EQ(net_wm_icon_cardinals(icon), (std::vector<unsigned long>{2, 1, 0xff112233UL, 0x00aabbccUL}));
}

TEST(XWindowHints, APictureThatDoesNotAddUpGivesNoIcon) {
  const WindowIcon cases[] = {
      {},
      {.width = 2, .height = 2, .rgba = std::vector<std::uint8_t>(12)},  // a pixel short
      {.width = 1025, .height = 1024, .rgba = std::vector<std::uint8_t>(1025 * 1024 * 4)},  // beyond any icon
  };
  for (const WindowIcon& icon : cases)
    EXPECT_TRUE(net_wm_icon_cardinals(icon).empty()) << icon.width << "x" << icon.height;
}

TEST(XWindowHints, AWindowIsKnownByItsMarkerTitleOnly) {
  EXPECT_EQ(window_of_marker_title(window_marker_title(1620537)), 1620537);
  // The whole title must be the marker plus digits: a suffix, a sign, a marker inside a longer
  // title and an overflowing number are refused.
  for (const char* title : {"", "about:blank", "quelto-window-", "quelto-window-12x", "quelto-window--3",
                            "/home/user/quelto-window-5.md - quelto", "quelto-window-99999999999999999999"})
    EXPECT_FALSE(window_of_marker_title(title)) << title;
}

}  // namespace
}  // namespace quelto::platform
