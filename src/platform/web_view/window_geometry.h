#pragma once
// The browser window of a shown view against the shell's main window. The shell counts physical
// pixels; Chromium places windows in device-independent pixels, so every figure crosses the
// monitor's scale on the way.
#include <optional>

#include "platform/web_view/devtools_client.h"
#include "platform/web_view/web_view.h"

namespace quelto::platform {

// The size in device-independent pixels of a view's page over the frame's client area (a view
// without a size of its own fills it); nothing before the window has a size.
struct PageSize {
  long long width = 0, height = 0;
  friend bool operator==(const PageSize&, const PageSize&) = default;
};
std::optional<PageSize> view_page_size(const WindowFrame& frame, PixelRect view);

// The "bounds" of Browser.setWindowBounds that put the view's window over the frame's client area
// (a view without a size of its own fills it). Only the state when the window is not normal.
DevToolsClient::Json view_window_bounds(const WindowFrame& frame, PixelRect view);

// The frame a browser window's bounds (as Browser.getWindowForTarget answers them) stand for, at the
// scale of the frame known so far; nothing for bounds it cannot read.
std::optional<WindowFrame> frame_of_window_bounds(const DevToolsClient::Json& bounds, double scale);

}  // namespace quelto::platform
