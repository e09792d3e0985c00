#include "shell/window/browser_options.h"

#include <fmt/format.h>

#include "shell/tabs/tab_webview.h"
#include "shell/window/webview_data_dir.h"

namespace quelto {

platform::WebContextOptions window_browser_options(platform::PostToMain post, std::function<void()> close_window) {
  platform::WebContextOptions options{
      .user_data_dir = cached_webview_data_dir(),
      .browser_arguments = tab_browser_arguments(),
      .devtools_enabled = devtools_enabled(),
      .post = std::move(post),
  };
  // The browser is the window the user sees: when it goes, the window is closed.
  options.on_browser_exit = [close_window](const std::string& reason) {
    fmt::print(stderr, "[webview] 浏览器已退出: {}\n", reason);
    close_window();
  };
  options.on_close_requested = close_window;
  options.on_error = [](const std::string& error) { fmt::print(stderr, "[webview] {}\n", error); };
  return options;
}

}  // namespace quelto
