#include <gtest/gtest.h>

#include "platform/dialogs.h"
#include "platform/shell.h"
#include "support/scoped_env.h"

namespace quelto::platform {
namespace {

using namespace std::chrono_literals;

TEST(LinuxShell, MissingHelpersAreErrorsAndDialogsCancelWithoutADesktop) {
  testing::TempDir empty;
  testing::ScopedEnv env{{"QUELTO_PLATFORM", "linux"},
                         {"PATH", empty.path().string()},
                         {"DISPLAY", std::nullopt},
                         {"WAYLAND_DISPLAY", std::nullopt}};
  const auto opened = shell_open("https://example.org");
  ASSERT_FALSE(opened.has_value());
  EXPECT_NE(opened.error().find("xdg-open"), std::string::npos);
  EXPECT_FALSE(shell_open("--help").has_value());  // never an option for the helper
  EXPECT_FALSE(set_clipboard_text("x").has_value());
  EXPECT_EQ(open_file_dialog({.title = "Open"}), std::nullopt);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(message_box({.text = "Runtime missing", .caption = "quelto", .buttons = MessageBoxButtons::yes_no}),
            MessageBoxAnswer::cancel);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quelto\nRuntime missing\n");
}

}  // namespace
}  // namespace quelto::platform
