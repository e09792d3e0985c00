/*
 * Checks the Linux desktop calls by controlling which helper programs PATH can offer. With an
 * empty folder there, opening and copying return errors and dialogs fall back to cancel; with a
 * stub zenity, the test reads back the arguments a dialog passed.
 */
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
  // With no way to show a box, the caption and then the text go to standard error, a line each.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quelto\nRuntime missing\n");
}

TEST(LinuxShell, DialogsBelongToTheWindowTheyAreAttachedTo) {
  testing::TempDir bin;
  const auto asked = bin.path() / "asked";
  // The stub records one argument per line and answers with a path. PATH holds nothing else, so
  // the script can use only shell builtins.
  testing::write_file(bin.path() / "zenity", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + asked.string() + "'\necho /chosen.md\n");
  std::filesystem::permissions(bin.path() / "zenity", std::filesystem::perms::owner_all);
  testing::ScopedEnv env{{"QUELTO_PLATFORM", "linux"}, {"PATH", bin.path().string()}, {"DISPLAY", ":99"}};
  // The window stays attached between calls, so the second round, with 0, also proves that it can
  // be cleared.
  for (const std::uint64_t window : {std::uint64_t{0x2a00017}, std::uint64_t{0}}) {
    attach_dialogs_to(window);
    EXPECT_EQ(open_file_dialog({.title = "Open"}), std::filesystem::path("/chosen.md"));
    // 0x2a00017 is 44040215 in decimal.
    const bool attached = testing::read_file(asked).find("--attach=44040215\n") != std::string::npos;
    EXPECT_EQ(attached, window != 0) << testing::read_file(asked);
  }
}

}  // namespace
}  // namespace quelto::platform
