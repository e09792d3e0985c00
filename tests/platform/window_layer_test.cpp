/*
 * Checks the window layer without a desktop: the text forms of monitors and control commands, and
 * the window model between them. A window works out its place from its monitors and state, and
 * tells its listeners about frames and decorations as they change.
 */
#include <gtest/gtest.h>

#include "platform/window/control_channel.h"
#include "platform/window/monitors.h"
#include "platform/window/window.h"

namespace quelto::platform {
namespace {

TEST(Monitors, ParsedFromTheirTextOrNotAtAll) {
  // A negative offset follows the plus sign, as in "+-2560", and the scale after "@" may be left
  // out.
  const auto two = parse_monitors("1920x1080+0+0,2560x1440+-2560+-200@1.5");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1], (Monitor{.rect = {.x = -2560, .y = -200, .width = 2560, .height = 1440}, .scale = 1.5}));
  // One bad part voids the whole text: a missing position, a trailing comma or space, a zero width
  // or a zero scale.
  for (const char* bad : {"", "1920x1080", "1920x1080+0+0,", "0x1080+0+0", "1920x1080+0+0@0", "1920x1080+0+0 "})
    EXPECT_FALSE(parse_monitors(bad)) << bad;
}

TEST(Window, MaximisedAndFullScreenFillTheirMonitorAndKeepTheNormalPlace) {
  const std::vector<Monitor> monitors{{.rect = {.x = 0, .y = 0, .width = 1920, .height = 1080}},
                                      {.rect = {.x = 1920, .y = 0, .width = 2560, .height = 1440}, .scale = 2.0}};
  // The window lies on the second monitor, whose scale is 2, so the 100 by 100 asked for is raised
  // to 960 by 720, which is 480 by 360 logical pixels.
  Window window({.title = "t", .client = {.x = 2000, .y = 100, .width = 100, .height = 100}}, monitors);
  EXPECT_EQ(window.normal_rect(), (PixelRect{.x = 2000, .y = 100, .width = 960, .height = 720}))
      << "the minimum size is in logical pixels of the window's monitor";
  std::vector<WindowFrame> told;
  window.on_frame([&](const WindowFrame& frame) { told.push_back(frame); });
  window.set_state(WindowState::maximized);
  EXPECT_EQ(window.client_rect(), monitors[1].rect);
  window.set_state(WindowState::fullscreen);
  window.set_state(WindowState::normal);
  EXPECT_EQ(window.client_rect(), (PixelRect{.x = 2000, .y = 100, .width = 960, .height = 720}));
  // One call for each change of state, and none for the registration itself.
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[1], (WindowFrame{.client = monitors[1].rect, .state = WindowState::fullscreen, .scale = 2.0}))
      << "the frame carries its monitor's scale";
}

TEST(Window, TheDesktopHearsTheTopmostStateAndIconAtOnceThenEachChange) {
  Window window({.title = "t", .client = {.width = 800, .height = 600}},
                {Monitor{.rect = {.width = 1920, .height = 1080}}});
  using Told = std::pair<bool, const WindowIcon*>;
  // Keeps the icon's address, so the comparison below asks for the same object and not an equal
  // one.
  std::vector<Told> told;
  window.on_decoration([&](const WindowDecoration& decoration) {
    told.emplace_back(decoration.topmost, decoration.icon.get());
  });
  window.set_topmost(true);
  const auto icon = std::make_shared<WindowIcon>(WindowIcon{.file = "app_icon.png"});
  window.set_icon(icon);
  window.set_title("not a decoration");
  // The first entry comes from the registration; the new title adds none.
  EXPECT_EQ(told, (std::vector<Told>{{false, nullptr}, {true, nullptr}, {true, icon.get()}}));
}

TEST(ControlChannel, CommandsAndTheirMistakes) {
  EXPECT_TRUE(std::holds_alternative<control::Close>(*parse_control_command("close")));
  const auto resize = std::get<control::Resize>(*parse_control_command("resize 800 600"));
  EXPECT_EQ(resize.width, 800u);
  EXPECT_EQ(std::get<control::SetState>(*parse_control_command("state fullscreen")).state, WindowState::fullscreen);
  // Everything after the tab number is the text, spaces and colons included.
  const auto message = std::get<control::PageMessage>(*parse_control_command("message 3 tab-close:4 and more"));
  EXPECT_EQ(message.tab, 3u);
  EXPECT_EQ(message.text, "tab-close:4 and more");
  // Paths are separated by tabs, so a space can be part of a name.
  const auto drop = std::get<control::Drop>(*parse_control_command("drop 1 /a b.md\t/c.txt"));
  EXPECT_EQ(drop.paths, (std::vector<std::filesystem::path>{"/a b.md", "/c.txt"}));
  // Surplus words are refused like missing ones, and a drop needs at least one path.
  for (const char* bad : {"resize 800", "resize -1 5", "state huge", "message x hi", "drop 1 ", "fly", "close now"})
    EXPECT_FALSE(parse_control_command(bad)) << bad;
}

}  // namespace
}  // namespace quelto::platform
