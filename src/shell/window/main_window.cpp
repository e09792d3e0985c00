/*
 * Brings up the main window and its browser in two overlapping steps. start_main_browser launches
 * the browser with callbacks that know only the event loop and a shared slot; create_main_window
 * later opens the window, puts it in that slot, takes the started browser and begins the first
 * tab's view. Until the slot is filled, the close and frame callbacks do nothing. Afterwards
 * frames travel both ways, from the browser into the window and from the window to the browser,
 * and each change is also posted to the loop as a Resized event.
 */
#include "shell/window/main_window.h"

#include <fmt/format.h>

#include "app_icon/window_icon.h"
#include "app_state/tab_queries.h"
#include "config/paths.h"
#include "config/window_title.h"
#include "instance/instance_record.h"
#include "platform/desktop.h"
#include "platform/window/monitors.h"
#include "platform/window/window_cascade.h"
#include "platform/window/window_front.h"
#include "shell/window/browser_options.h"
#include "shell/tabs/tab_webview.h"
#include "shell/window/webview_data_dir.h"
#include "shell/window/window_frame.h"

namespace quelto {

namespace {

using platform::WindowFrame;

}  // namespace

MainBrowserStart start_main_browser(const std::shared_ptr<MainEventLoop::Queue>& loop) {
  MainBrowserStart start;
  // The callbacks share ownership of the slot instead of referring to `start`, which is returned
  // by value. A window stored in the slot later is therefore visible to them.
  platform::WebContextOptions options = window_browser_options(
      [loop](std::function<void()> task) { loop->post(platform::window_events::Task{std::move(task)}); },
      [loop, slot = start.slot] {
        // Posting a CloseRequested event gives the browser's exit and the user's own close the
        // same path through the loop.
        if (slot->window) loop->post(platform::window_events::CloseRequested{slot->window->id()});
      });
  options.on_frame_changed = [loop, slot = start.slot](const WindowFrame& frame) {
    if (!slot->window) return;
    platform::Window& window = *slot->window;
    // The window takes the frame before its client area is read, so that the size posted belongs
    // to the new frame.
    window.take_frame(frame);
    const platform::PixelRect client = window.client_rect();
    loop->post(platform::window_events::Resized{window.id(), client.width, client.height});
  };
  // The options are moved away here, so every callback has to be set above this line.
  start.context = platform::start_web_context(std::move(options));
  // The first view's background may follow the desktop's colours: asked while the browser starts.
  platform::ask_desktop_colors();
  return start;
}

WindowPlacementSnapshot placement_of(const platform::Window& window) {
  const platform::Monitor monitor = window.current_monitor();
  WindowPlacementSnapshot placement{
      .monitor_x = monitor.rect.x, .monitor_y = monitor.rect.y, .maximized = window.maximized()};
  // A maximised or minimised window leaves `normal` at its default, so its present size is not
  // saved as the size to restore.
  if (!window.maximized() && !window.minimized()) placement.normal = window.normal_rect();
  return placement;
}

// The caller provides a non-null config, browser and state, and a current tab, since all of them
// are dereferenced. An error can come after the window was created and shown; the window then
// stays in the context and in the browser's slot.
std::expected<void, std::string> create_main_window(const MainWindowRequest& request, EventLoopContext& context) {
  const AppConfig& config = *request.config;
  AppState& state = *context.ipc_context.state;
  const auto active = current_tab(state);

  std::vector<platform::Monitor> monitors = platform::connected_monitors();
  const InitialPlacement placement = initial_placement(config, monitors);
  // std::move is only a cast at this point: the list is moved from inside make_shared, after the
  // spec that still reads it has been built.
  context.ipc_context.window = std::make_shared<platform::Window>(
      platform::WindowSpec{.title = window_title(active->md_file->copy(), config.ui.title_format),
                           .icon = load_window_icon(),
                           .client = platform::clear_of_program_windows(placement.client, monitors),
                           .maximized = placement.maximized},
      std::move(monitors));
  write_instance_record(state, platform::window_handle(*context.ipc_context.window), live_dir());
  request.browser->slot->window = context.ipc_context.window;
  context.ipc_context.window->set_visible(true);

  auto browser = request.browser->context.get();
  if (!browser) return std::unexpected(browser.error());
  // The context owns the browser from here on. `web`, the pointer in active_webview and the
  // window's callbacks below all refer to that object, so it has to stay in place while they are
  // in use.
  context.view_environment = std::move(*browser);
  platform::WebContext& web = *context.view_environment;
  // The cookie is set before the view exists, so that the first page request can already carry it.
  if (auto cookie = web.set_access_cookie(state.server_port, state.token); !cookie)
    return std::unexpected(cookie.error());
  // The frame callback is installed only at the end, so the browser gets the current frame by
  // hand.
  web.set_window_frame(context.ipc_context.window->frame());

  context.tab_base_url = request.base_url;
  context.theme_text = config.theme;
  context.ipc_context.follow_theme = [&context](std::string_view theme) { follow_theme_in_views(context, theme); };
  // tab_webview_builder copies the IPC context into its callbacks, so the window, follow_theme and
  // active_webview must be set before it is called. The view pointer can follow later, because the
  // copies share this one ActiveWebView.
  context.ipc_context.active_webview = std::make_shared<ActiveWebView>(ActiveWebView{.web_context = &web});
  platform::WebViewOptions options = tab_webview_builder({.base_url = request.base_url,
                                                          .page_url = request.page_url,
                                                          .theme = config.theme,
                                                          .tab_id = active->id,
                                                          .child = false,
                                                          .bounds = child_view_bounds(*context.ipc_context.window)},
                                                         context.ipc_context);
  options.on_build_failed = request.on_first_view_failed;
  auto view = web.create_view(std::move(options));
  if (!view) return std::unexpected(view.error());
  context.ipc_context.active_webview->view = view->get();
  context.tab_views.push_back({.view = std::move(*view), .tab_id = active->id, .is_child = false});

  // The event handler sizes every view; the first one may close with its tab.
  // A change the program made itself (a title-bar command) reaches the event handler as a resize too,
  // so the page hears of the new state.
  context.ipc_context.window->on_frame([&web, loop = request.loop,
                                        window = context.ipc_context.window->id()](const WindowFrame& frame) {
    // The window is known here by its id; a shared pointer kept in its own callback would keep the
    // window alive for good.
    web.set_window_frame(frame);
    loop->post(platform::window_events::Resized{window, frame.client.width, frame.client.height});
  });
  context.ipc_context.window->on_decoration(
      [&web](const platform::WindowDecoration& decoration) { web.set_window_decoration(decoration); });
  apply_webview_color_scheme(web, config.theme);
  return {};
}

}  // namespace quelto
