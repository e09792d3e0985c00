#include "platform/x11/x_window_hints.h"

#include <gtest/gtest.h>

namespace quelto::platform {
namespace {

TEST(XWindowHints, AnIconBecomesItsSizeThenArgbPixels) {
  const WindowIcon icon{.width = 2, .height = 1, .rgba = {0x11, 0x22, 0x33, 0xff, 0xaa, 0xbb, 0xcc, 0x00}};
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

}  // namespace
}  // namespace quelto::platform
