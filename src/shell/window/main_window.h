#pragma once
// The main window and its first web view.
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "config/app_config.h"
#include "shell/context/event_loop_context.h"
#include "shell/window/window_placement.h"

namespace quelto {

// The main window's browser, started with this process's profile folder before the window exists,
// so that it comes up while the first document renders. Its callbacks run on the main thread once
// the loop runs, and reach the window through `slot`, which the window's creation fills in.
struct MainBrowserStart {
  struct WindowSlot {
    std::shared_ptr<platform::Window> window;
  };
  platform::PendingWebContext context;
  std::shared_ptr<WindowSlot> slot = std::make_shared<WindowSlot>();
};
MainBrowserStart start_main_browser(const std::shared_ptr<MainEventLoop::Queue>& loop);

struct MainWindowRequest {
  const AppConfig* config = nullptr;
  std::string base_url;  // "http://127.0.0.1:PORT"
  std::string page_url;  // the first page
  std::shared_ptr<MainEventLoop::Queue> loop;
  MainBrowserStart* browser = nullptr;
  // The first view could not be built after all (told on the main thread once the loop runs).
  std::function<void(std::string)> on_first_view_failed;
};

// Creates the window where the saved placement says (or centred), shows it, takes the started
// browser, hands it the access cookie and starts building the first tab's view. The context comes
// back with the window, its web context, the first view and the IPC context filled in. An error
// when the browser or the view cannot be started.
[[nodiscard]] std::expected<void, std::string> create_main_window(const MainWindowRequest& request,
                                                                  EventLoopContext& context);

// What the exit saves of the window.
WindowPlacementSnapshot placement_of(const platform::Window& window);

}  // namespace quelto
