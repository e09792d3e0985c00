#pragma once
// The fake platform's control channel: tests outside the process act as the user and the pages
// would, one command per line written to the FIFO named by QUELTO_PLATFORM_CONTROL.
//
//   resize W H                    the user resized the window's client area to W x H pixels
//   move X Y                      the user moved the window
//   state normal|maximized|minimized|fullscreen
//   close                         the user closed the window
//   message TAB TEXT              the page of tab TAB posted TEXT (the rest of the line)
//   drop TAB PATH[<tab>PATH...]   files dropped on the view of tab TAB, separated by tab characters
//   open-urls URL[ URL...]        the system asked the program to open these addresses
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/web_view/web_view.h"

namespace quelto::platform {

namespace control {
struct Resize { std::uint32_t width = 0, height = 0; };
struct Move { std::int32_t x = 0, y = 0; };
struct SetState { WindowState state = WindowState::normal; };
struct Close {};
struct PageMessage { std::uint64_t tab = 0; std::string text; };
struct Drop { std::uint64_t tab = 0; std::vector<std::filesystem::path> paths; };
struct OpenUrls { std::vector<std::string> urls; };
}  // namespace control

using ControlCommand = std::variant<control::Resize, control::Move, control::SetState, control::Close,
                                   control::PageMessage, control::Drop, control::OpenUrls>;

// The command of one line, or why it is not one.
[[nodiscard]] std::expected<ControlCommand, std::string> parse_control_command(std::string_view line);

// Creates the FIFO when the path names nothing and hands every line written to it to `on_line`, on a
// thread of its own, for the life of the process. An error when the path cannot be used.
[[nodiscard]] std::expected<void, std::string> start_control_channel(const std::filesystem::path& fifo,
                                                                     std::function<void(std::string)> on_line);

}  // namespace quelto::platform
