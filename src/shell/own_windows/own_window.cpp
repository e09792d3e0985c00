/*
 * Runs a window whose only content is a page from a server in the same process. A caller first
 * starts the server, which fixes the token and the port, then builds the page address from that
 * port and passes both server and window description to the run function. That function puts the
 * token into the web view's cookie before it loads the page. Web view callbacks and control lines
 * reach the window through the loop's queue, while page messages and drops go straight to the
 * caller's handlers. Closing does not unwind the loop: it ends the process.
 */
#include "shell/own_windows/own_window.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <variant>

#include "platform/environment.h"
#include "platform/process.h"
#include "platform/web_view/web_view.h"
#include "platform/window/control_channel.h"
#include "platform/window/event_loop.h"
#include "platform/window/monitors.h"
#include "platform/window/window.h"
#include "server/access_token.h"
#include "server/server_start.h"
#include "app_icon/window_icon.h"
#include "shell/messages/app_icon_messages.h"
#include "shell/window/browser_options.h"
#include "shell/window/window_frame.h"
#include "util/local_port.h"

namespace quelto {

namespace {

// The event loop is a template over a program's own event type. These windows post platform events
// alone, so an empty type fills the place.
struct NoCustomEvent {};
using OwnEventLoop = platform::EventLoop<NoCustomEvent>;

// Under the fake platform the tests act as the user and the page through the control channel.
void start_fake_control_channel(const std::shared_ptr<OwnEventLoop::Queue>& loop) {
  // On a real platform, or with the variable unset or empty, no channel is opened and the window
  // works without it.
  if (platform::platform_kind() != platform::PlatformKind::fake) return;
  const auto fifo = platform::env_value("QUELTO_PLATFORM_CONTROL");
  if (!fifo || fifo->empty()) return;
  // The reader posts each line to the queue instead of acting on it, so lines are handled in turn
  // with the loop's other events. The captured shared pointer keeps the queue alive for as long as
  // the callback exists.
  auto started = platform::start_control_channel(
      *fifo, [loop](std::string line) { loop->post(platform::window_events::Control{std::move(line)}); });
  if (!started) fmt::print(stderr, "[control] {}\n", started.error());
}

// The window and the view that a page message may act on.
struct OwnWindowParts {
  // A reference: the window must outlive this struct and the handlers that use it.
  platform::Window& window;
  ActiveWebView active;
};

void deliver_message(const OwnWindowSpec& spec, OwnWindowParts& parts, const std::string& message) {
  // The icon handler gets the first look and its true result means the message is used up. With
  // the flag off it is not called, and an icon message goes to on_message like any other.
  if (spec.app_icon_messages && pick_app_icon(message, parts.window, parts.active)) return;
  if (spec.on_message) spec.on_message(message);
}

// Plays a control line through the same paths as the real thing: a page message through
// deliver_message, a drop through on_drop. A line that cannot be parsed, or a command not named
// here, has no effect.
void handle_control_line(const OwnWindowSpec& spec, OwnWindowParts& parts, const std::string& line) {
  const auto command = platform::parse_control_command(line);
  if (!command) return;
  // Does not return, so the checks below run for other commands alone.
  if (std::holds_alternative<platform::control::Close>(*command)) end_own_window_process();
  if (const auto* message = std::get_if<platform::control::PageMessage>(&*command))
    deliver_message(spec, parts, message->text);
  if (const auto* drop = std::get_if<platform::control::Drop>(&*command); drop && spec.on_drop) spec.on_drop(drop->paths);
}

}  // namespace

// Works in physical pixels. On a 1920 x 1080 monitor at scale 1.5, a logical 960 x 700 becomes
// 1440 x 1050; the room left is 480 x 30, so the client area starts 240 right of and 15 below the
// monitor's corner.
platform::PixelRect centred_client(std::uint32_t width, std::uint32_t height) {
  // The first monitor of the list counts as the primary one, so the list must not be empty.
  const platform::Monitor primary = platform::connected_monitors().front();
  const auto physical = [&](std::uint32_t logical) {
    // Adding 0.5 before the cast cuts off the fraction rounds to the nearest pixel: 333 at scale
    // 1.25 is 416.25 and gives 416.
    return static_cast<std::uint32_t>(static_cast<double>(logical) * primary.scale + 0.5);
  };
  // The room is signed because the client may be larger than the monitor: 1280 - 1440 is -160,
  // which the clamp turns into offset 0, so the window begins at the monitor's edge and not
  // outside it.
  const auto offset = [](std::int64_t room) { return static_cast<std::int32_t>(std::max<std::int64_t>(room / 2, 0)); };
  const std::uint32_t w = physical(width), h = physical(height);
  return {.x = primary.rect.x + offset(static_cast<std::int64_t>(primary.rect.width) - w),
          .y = primary.rect.y + offset(static_cast<std::int64_t>(primary.rect.height) - h),
          .width = w,
          .height = h};
}

// The token is made before the router, because the router is built around it. The same token goes
// to the server setup and, in the result, to the window's cookie; the three must agree.
std::expected<OwnServer, std::string> start_own_server(
    const std::function<Router(Runtime& runtime, const std::string& token)>& build, std::string_view log_tag) {
  Runtime* runtime = nullptr;
  try {
    runtime = new Runtime();  // never torn down: the window ends the process
  } catch (const std::exception& error) {
    return std::unexpected(std::string("cannot start the async runtime: ") + error.what());
  }
  OwnServer own{.runtime = runtime, .token = make_access_token()};
  auto server = start_server_on_free_port(*runtime, ServerSetup{.router = build(*runtime, own.token), .token = own.token},
                                          std::nullopt, is_local_port_free);
  if (!server) {
    fmt::print(stderr, "[{}] 服务退出: {}\n", log_tag, server.error());
    return std::unexpected(server.error());
  }
  // Read before release(), which leaves the pointer empty.
  own.port = (*server)->port();
  (void)server->release();  // serves until the process ends
  return own;
}

std::expected<void, std::string> run_own_window(const OwnServer& server, const OwnWindowSpec& spec) {
  OwnEventLoop loop;
  auto window = std::make_shared<platform::Window>(platform::WindowSpec{.title = spec.title,
                                                                        .icon = load_window_icon(),
                                                                        .client = centred_client(spec.width, spec.height),
                                                                        .min_width = spec.min_width,
                                                                        .min_height = spec.min_height},
                                                   platform::connected_monitors());
  window->set_visible(true);
  // The web view's callbacks hold this shared queue, not the loop, and post to it both their tasks
  // and the close request.
  const auto queue = loop.queue();
  auto browser = platform::create_web_context(window_browser_options(
      [queue](std::function<void()> task) { queue->post(platform::window_events::Task{std::move(task)}); },
      [queue, id = window->id()] { queue->post(platform::window_events::CloseRequested{id}); }));
  if (!browser) return std::unexpected(browser.error());
  std::unique_ptr<platform::WebContext> web = std::move(*browser);
  // Set before create_view, so that the page's first request already carries the token.
  if (auto cookie = web->set_access_cookie(server.port, server.token); !cookie) return std::unexpected(cookie.error());
  // Gives the web view the frame as it is now; the on_frame handler below passes on later ones.
  web->set_window_frame(window->frame());
  apply_webview_color_scheme(*web, spec.theme);
  // Handlers below refer to this local and to spec. Both stay valid because the loop runs inside
  // this function.
  OwnWindowParts parts{.window = *window, .active = {.web_context = web.get()}};
  auto view = web->create_view({.url = spec.page_url,
                                .on_message = [&spec, &parts](const std::string& message) {
                                  deliver_message(spec, parts, message);
                                },
                                .on_drop = [on_drop = spec.on_drop](std::vector<std::filesystem::path> paths) {
                                  if (on_drop) on_drop(paths);
                                },
                                // A window without its page ends as one that could not open.
                                .on_build_failed = [](const std::string& error) {
                                  fmt::print(stderr, "Error: {}\n", error);
                                  platform::end_process(1);
                                }});
  if (!view) return std::unexpected(view.error());
  // The view exists only from here on, so parts is completed after the message handler has been
  // handed over. The handler sees it because it holds a reference to parts.
  parts.active.view = view->get();
  // Captures the web context itself, not the unique_ptr that owns it.
  window->on_frame([&web = *web](const platform::WindowFrame& frame) { web.set_window_frame(frame); });
  window->on_decoration(
      [&web = *web](const platform::WindowDecoration& decoration) { web.set_window_decoration(decoration); });
  start_fake_control_channel(loop.queue());
  loop.run([&spec, &parts](OwnEventLoop::Event event) {
    if (std::holds_alternative<platform::window_events::CloseRequested>(event)) end_own_window_process();
    if (const auto* control = std::get_if<platform::window_events::Control>(&event))
      handle_control_line(spec, parts, control->line);
    return true;
  });
  return {};
}

void end_own_window_process() { platform::end_process(0); }

}  // namespace quelto
