/*
 * Checks how init_platform_environment() derives the Windows-style folder variables from the XDG
 * ones and HOME, and how QUELTO_PLATFORM selects the platform. ScopedEnv sets up each case, with
 * nullopt for an unset variable.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace quelto::platform {
namespace {

using testing::ScopedEnv;

TEST(PlatformEnvironment, FillsOnlyUnsetFolderVariablesFromXdgAndHome) {
  ScopedEnv env{{"HOME", "/home/u"},
                {"XDG_CONFIG_HOME", "/cfg"},
                {"XDG_DATA_HOME", std::nullopt},
                {"APPDATA", std::nullopt},
                {"LOCALAPPDATA", ""},
                {"USERPROFILE", std::nullopt}};
  init_platform_environment();
  EXPECT_EQ(env_value("APPDATA"), "/cfg");
  EXPECT_EQ(env_value("LOCALAPPDATA"), "");  // set, even empty, is the user's choice
  EXPECT_EQ(env_value("USERPROFILE"), "/home/u");
}

TEST(PlatformEnvironment, XdgDefaultsUnderHome) {
  // An empty XDG_CONFIG_HOME counts as unset and falls back to .config under HOME, whereas an
  // empty target variable, as in the test above, is kept.
  ScopedEnv env{{"HOME", "/home/u"},        {"XDG_CONFIG_HOME", ""},       {"XDG_DATA_HOME", std::nullopt},
                {"APPDATA", std::nullopt}, {"LOCALAPPDATA", std::nullopt}, {"USERPROFILE", "/kept"}};
  init_platform_environment();
  EXPECT_EQ(env_value("APPDATA"), "/home/u/.config");
  EXPECT_EQ(env_value("LOCALAPPDATA"), "/home/u/.local/share");
  EXPECT_EQ(env_value("USERPROFILE"), "/kept");
}

TEST(PlatformEnvironment, PlatformChoice) {
  ScopedEnv env{{"QUELTO_PLATFORM", "fake"}};
  EXPECT_EQ(platform_kind(), PlatformKind::fake);
  env.set("QUELTO_PLATFORM", "linux");
  EXPECT_EQ(platform_kind(), PlatformKind::linux_desktop);
  // Without the variable the choice is the Linux desktop, so the fakes must be asked for.
  env.set("QUELTO_PLATFORM", std::nullopt);
  EXPECT_EQ(platform_kind(), PlatformKind::linux_desktop);
}

}  // namespace
}  // namespace quelto::platform
