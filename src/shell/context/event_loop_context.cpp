/*
 * Looks up tab views by tab id with a linear search, and gives the area a child view fills.
 */
#include "shell/context/event_loop_context.h"

#include <algorithm>

namespace quelto {

// The origin is 0,0 because a child view is placed relative to the client area.
platform::PixelRect child_view_bounds(const platform::Window& window) {
  const platform::PixelRect client = window.client_rect();
  return {.x = 0, .y = 0, .width = client.width, .height = client.height};
}

// Points into the vector, so adding or removing views can invalidate the result.
TabView* EventLoopContext::tab_view(std::uint64_t tab_id) {
  const auto found = std::ranges::find_if(tab_views, [&](const TabView& view) { return view.tab_id == tab_id; });
  return found == tab_views.end() ? nullptr : &*found;
}

// The view is held by a unique_ptr, so this pointer survives a move of its entry but not its
// removal.
platform::WebView* EventLoopContext::view_of(std::uint64_t tab_id) const {
  const auto found = std::ranges::find_if(tab_views, [&](const TabView& view) { return view.tab_id == tab_id; });
  return found == tab_views.end() ? nullptr : found->view.get();
}

}  // namespace quelto
