#pragma once
// The settings every tab's web view gets, the first tab's main view and the child views alike.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/web_view/web_view.h"
#include "shell/context/ipc_context.h"

namespace quelto {

// The browser arguments of the process's web context: the features switched off, and a remote
// debugging port when QUELTO_DEBUG_PORT holds one (0 to 65535).
std::string tab_browser_arguments();

struct TabWebViewRequest {
  std::string base_url;  // the only origin the view's pages may navigate in
  std::string page_url;
  std::string theme;
  std::uint64_t tab_id = 0;
  bool child = false;          // a child view covers the window's client area
  platform::PixelRect bounds;  // the client area, for a child view
};

// The view options with the hooks of the tab: its messages to the dispatcher, its navigations to the
// navigation hook, files dropped on it to the drop hook.
platform::WebViewOptions tab_webview_builder(const TabWebViewRequest& request, const IpcContext& context);

}  // namespace quelto
