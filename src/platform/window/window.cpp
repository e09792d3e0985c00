/*
 * Keeps the main window's placement and state and announces changes. Setters update the fields
 * first and then call changed, which journals the result under the fake platform and passes the
 * current frame to the listener unless told not to; icon and topmost also go through
 * decoration_changed. The shown frame is derived from the normal rectangle: current_monitor looks
 * up its centre, and client_rect swaps in that monitor's rectangle while the window is maximized
 * or full screen.
 */
#include "platform/window/window.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

#include "platform/environment.h"
#include "platform/fake_journal.h"
#include "platform/fake_script.h"
#include "platform/web_view/view_text.h"

namespace quelto::platform {

namespace {

std::uint64_t next_window_id() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

nlohmann::ordered_json rect_json(const PixelRect& rect) {
  return nlohmann::ordered_json::array({rect.x, rect.y, rect.width, rect.height});
}

// Rounds down: 361 at scale 1.5 is 541.5 and becomes 541.
std::uint32_t scaled(std::uint32_t logical, double scale) {
  return static_cast<std::uint32_t>(std::floor(logical * scale));
}

}  // namespace

Window::Window(WindowSpec spec, std::vector<Monitor> monitors)
    : id_(next_window_id()),
      monitors_(std::move(monitors)),
      title_(std::move(spec.title)),
      icon_(std::move(spec.icon)),
      normal_(spec.client),
      min_width_(spec.min_width),
      min_height_(spec.min_height) {
  // Needs at least one entry in monitors_, since current_monitor falls back to the first. It runs
  // before the creation is journaled, so the entry shows the clamped size.
  clamp_to_minimum();
  if (spec.maximized) state_ = WindowState::maximized;
  changed("create");
}

void Window::set_title(std::string title) {
  title_ = std::move(title);
  changed("set_title");
}

void Window::set_icon(std::shared_ptr<const WindowIcon> icon) {
  icon_ = std::move(icon);
  changed("set_icon");
  decoration_changed();
}

void Window::on_decoration(std::function<void(const WindowDecoration&)> listener) {
  decoration_listener_ = std::move(listener);
  decoration_changed();
}

void Window::decoration_changed() {
  if (decoration_listener_) decoration_listener_({.topmost = topmost_, .icon = icon_});
}

void Window::set_visible(bool visible) {
  visible_ = visible;
  changed("set_visible");
}

void Window::set_topmost(bool topmost) {
  topmost_ = topmost;
  changed("set_topmost");
  decoration_changed();
}

void Window::set_state(WindowState state) {
  state_ = state;
  changed("set_state");
}

void Window::resize(std::uint32_t width, std::uint32_t height) {
  normal_.width = width;
  normal_.height = height;
  clamp_to_minimum();
  changed("resize");
}

// The minimum is logical and grows with the monitor's scale: a minimum of 480 at 1.25 means 600
// pixels. The monitor is picked from the size before clamping.
void Window::clamp_to_minimum() {
  const double scale = current_monitor().scale;
  normal_.width = std::max(normal_.width, scaled(min_width_, scale));
  normal_.height = std::max(normal_.height, scaled(min_height_, scale));
}

void Window::move_to(std::int32_t x, std::int32_t y) {
  normal_.x = x;
  normal_.y = y;
  changed("move");
}

void Window::take_frame(const WindowFrame& frame) {
  state_ = frame.state;
  // A maximized, minimized or full-screen frame must not overwrite the normal rectangle, or the
  // placement to restore would be lost.
  if (frame.state == WindowState::normal) normal_ = frame.client;
  // The desktop shows this frame already: it is only recorded.
  changed("frame", false);
}

Monitor Window::current_monitor() const {
  // The centre decides, not the corner: an 800-wide window at x = 1600 has its centre at 2000 and
  // so counts as on a monitor that starts at 1920.
  const std::int64_t centre_x = normal_.x + static_cast<std::int64_t>(normal_.width / 2);
  const std::int64_t centre_y = normal_.y + static_cast<std::int64_t>(normal_.height / 2);
  for (const Monitor& monitor : monitors_) {
    const std::int64_t left = monitor.rect.x, top = monitor.rect.y;
    if (left <= centre_x && centre_x < left + monitor.rect.width && top <= centre_y &&
        centre_y < top + monitor.rect.height)
      return monitor;
  }
  return monitors_.front();
}

std::optional<PixelPoint> Window::cursor_position() const {
  if (platform_kind() != PlatformKind::fake) return std::nullopt;
  const auto text = scripted_text("window.cursor");
  if (!text) return std::nullopt;
  PixelPoint point;
  const char* const end = text->data() + text->size();
  const auto [comma, x_error] = std::from_chars(text->data(), end, point.x);
  // The end is tested before the character is read: "100" alone stops here, "100,200" goes on
  // after the comma.
  if (x_error != std::errc() || comma == end || *comma != ',') return std::nullopt;
  const auto [last, y_error] = std::from_chars(comma + 1, end, point.y);
  if (y_error != std::errc() || last != end) return std::nullopt;
  return point;
}

void Window::begin_move() { changed("begin_move", false); }

void Window::begin_resize_north() { changed("begin_resize_north", false); }

PixelRect Window::client_rect() const {
  // A minimized window is not covered here and still reports its normal rectangle.
  if (state_ == WindowState::maximized || state_ == WindowState::fullscreen) return current_monitor().rect;
  return normal_;
}

void Window::changed(std::string_view call, bool notify) {
  if (platform_kind() == PlatformKind::fake)
    journal("window", call,
            {{"window", id_},
             {"title", title_},
             {"icon", icon_ ? icon_->file.string() : std::string()},
             {"client", rect_json(client_rect())},
             {"normal", rect_json(normal_)},
             {"state", window_state_text(state_)},
             {"visible", visible_},
             {"topmost", topmost_}});
  // Title and visibility changes arrive here too, so the listener can be given the same frame
  // twice in a row.
  if (notify && listener_) listener_(frame());
}

}  // namespace quelto::platform
