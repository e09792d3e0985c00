/*
 * Feeds sample command output to the two parsers that decide whether the desktop prefers dark
 * colours.
 */
#include <gtest/gtest.h>

#include "platform/desktop.h"

namespace quelto::platform {
namespace {

TEST(DesktopColors, ThePortalAndGnomeAnswersAreRead) {
  // Only the value 1 means dark, whether wrapped in one variant or two; empty output counts as not
  // dark.
  EXPECT_TRUE(portal_prefers_dark("(<<uint32 1>>,)\n"));
  EXPECT_TRUE(portal_prefers_dark("(<uint32 1>,)\n"));  // the newer ReadOne
  EXPECT_FALSE(portal_prefers_dark("(<<uint32 0>>,)\n")) << "no preference";
  EXPECT_FALSE(portal_prefers_dark("(<<uint32 2>>,)\n")) << "prefers light";
  EXPECT_FALSE(portal_prefers_dark(""));
  EXPECT_TRUE(gsettings_prefers_dark("'prefer-dark'\n"));
  EXPECT_FALSE(gsettings_prefers_dark("'default'\n"));
  EXPECT_FALSE(gsettings_prefers_dark("'prefer-light'\n"));
}

}  // namespace
}  // namespace quelto::platform
