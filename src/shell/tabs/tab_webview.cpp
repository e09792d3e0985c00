#include "shell/tabs/tab_webview.h"

#include "platform/debug_port.h"
#include "shell/messages/ipc_dispatch.h"
#include "shell/tabs/document_switch.h"
#include "shell/window/window_frame.h"

namespace quelto {

std::string tab_browser_arguments() {
  std::string arguments =
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,CalculateNativeWindowOcclusion";
  // Only a valid port reaches the browser's command line.
  if (const auto port = platform::debug_port_setting()) arguments += " --remote-debugging-port=" + std::to_string(*port);
  return arguments;
}

platform::WebViewOptions tab_webview_builder(const TabWebViewRequest& request, const IpcContext& context) {
  platform::WebViewOptions options;
  options.url = request.page_url;
  options.bounds = request.bounds;
  options.background = theme_background_color(request.theme);
  options.on_message = [context, tab = request.tab_id](const std::string& message) {
    handle_ipc_message(context, tab, message);
  };
  options.allow_navigation = [base_url = request.base_url](const platform::NavigationRequest& navigation) {
    return handle_navigation(base_url, navigation);
  };
  options.on_drop = [context](const std::vector<std::filesystem::path>& paths) {
    handle_drag_drop(context, paths);
  };
  // A page with unsaved work kept its window open: the window closes the way its close button does,
  // the pages writing their text first.
  options.on_unload_refused = [context] {
    if (context.request_close) context.request_close();
  };
  return options;
}

}  // namespace quelto
