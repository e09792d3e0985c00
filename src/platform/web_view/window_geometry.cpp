/*
 * Translates placement between the shell's physical pixels and the browser's device-independent
 * ones. On the way out, view_window_bounds builds the bounds and takes its size from
 * view_page_size; on the way back, frame_of_window_bounds reads such bounds into a frame. Both
 * directions treat a scale of zero or less as 1, and both round, so a round trip can shift a
 * figure: 100 pixels at scale 1.5 become 67 and return as 101.
 */
#include "platform/web_view/window_geometry.h"

#include <cmath>

#include "platform/web_view/view_text.h"

namespace quelto::platform {
namespace {

long long to_dips(double physical, double scale) { return std::lround(physical / scale); }
long long to_physical(long long dips, double scale) { return std::llround(static_cast<double>(dips) * scale); }

std::optional<WindowState> window_state_of(std::string_view text) {
  for (const WindowState state :
       {WindowState::normal, WindowState::maximized, WindowState::minimized, WindowState::fullscreen}) {
    if (window_state_text(state) == text) return state;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PageSize> view_page_size(const WindowFrame& frame, PixelRect view) {
  const double scale = frame.scale > 0 ? frame.scale : 1.0;
  // One zero side is enough to drop the view's own size: both sides then come from the frame.
  const bool fills = view.width == 0 || view.height == 0;
  const PageSize size{.width = to_dips(fills ? frame.client.width : view.width, scale),
                      .height = to_dips(fills ? frame.client.height : view.height, scale)};
  // Checked after rounding, so 1 pixel at scale 3 gives 0 and counts as no size.
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  return size;
}

DevToolsClient::Json view_window_bounds(const WindowFrame& frame, PixelRect view) {
  DevToolsClient::Json bounds{{"windowState", window_state_text(frame.state)}};
  // The DevTools protocol refuses a position or size combined with any state but normal.
  if (frame.state != WindowState::normal) return bounds;
  const double scale = frame.scale > 0 ? frame.scale : 1.0;
  bounds["left"] = to_dips(static_cast<double>(frame.client.x) + view.x, scale);
  bounds["top"] = to_dips(static_cast<double>(frame.client.y) + view.y, scale);
  if (const auto size = view_page_size(frame, view)) {
    bounds["width"] = size->width;
    bounds["height"] = size->height;
  }
  return bounds;
}

std::optional<WindowFrame> frame_of_window_bounds(const DevToolsClient::Json& bounds, double scale) {
  if (!bounds.is_object()) return std::nullopt;
  const auto state_field = bounds.find("windowState");
  // A missing state counts as normal, while an unknown name leaves this empty and rejects the
  // bounds below.
  const auto state = state_field != bounds.end() && state_field->is_string()
                         ? window_state_of(state_field->get<std::string>())
                         : std::optional(WindowState::normal);
  // A missing or non-integer figure reads as 0, which is a usable position but makes a width or
  // height fail the check below.
  const auto number = [&](const char* key) -> long long {
    const auto field = bounds.find(key);
    return field != bounds.end() && field->is_number_integer() ? field->get<long long>() : 0;
  };
  if (!state || number("width") <= 0 || number("height") <= 0) return std::nullopt;
  if (scale <= 0) scale = 1.0;
  return WindowFrame{.client = {.x = static_cast<std::int32_t>(to_physical(number("left"), scale)),
                                .y = static_cast<std::int32_t>(to_physical(number("top"), scale)),
                                .width = static_cast<std::uint32_t>(to_physical(number("width"), scale)),
                                .height = static_cast<std::uint32_t>(to_physical(number("height"), scale))},
                     .state = *state,
                     .scale = scale};
}

}  // namespace quelto::platform
