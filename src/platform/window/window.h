#pragma once
// The main window as the window layer keeps it: placement, state, title and icon. Linux has no
// native window of the shell's own: on a desktop the web views are what the user sees, so every
// change is handed on through `on_frame` (the web context places the shown view there); the fake
// journals each change. Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/web_view/web_view.h"
#include "platform/window/monitors.h"

namespace quelto::platform {

struct PixelPoint {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct WindowSpec {
  std::string title;
  std::shared_ptr<const WindowIcon> icon;
  PixelRect client;                // normal placement: position and client size in physical pixels
  std::uint32_t min_width = 480;   // minimum client size in logical pixels
  std::uint32_t min_height = 360;
  bool maximized = false;
};

class Window {
 public:
  Window(WindowSpec spec, std::vector<Monitor> monitors);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The id events name the window by; unique in the process, never 0.
  std::uint64_t id() const { return id_; }

  // Told every change of where the window is or how it is shown.
  void on_frame(std::function<void(const WindowFrame&)> listener) { listener_ = std::move(listener); }
  // Told every change of its topmost state and icon, and the current ones at once.
  void on_decoration(std::function<void(const WindowDecoration&)> listener);

  const std::string& title() const { return title_; }
  void set_title(std::string title);
  void set_icon(std::shared_ptr<const WindowIcon> icon);
  bool visible() const { return visible_; }
  void set_visible(bool visible);
  bool topmost() const { return topmost_; }
  void set_topmost(bool topmost);

  WindowState state() const { return state_; }
  bool maximized() const { return state_ == WindowState::maximized; }
  bool minimized() const { return state_ == WindowState::minimized; }
  bool fullscreen() const { return state_ == WindowState::fullscreen; }
  void set_state(WindowState state);

  // The placement of the normal window (kept while it is maximized, minimized or full screen).
  PixelRect normal_rect() const { return normal_; }
  // Resizes the normal window's client area; the minimum size holds.
  void resize(std::uint32_t width, std::uint32_t height);
  void move_to(std::int32_t x, std::int32_t y);
  // Takes a frame the user made on the desktop (moved, resized, maximised by the window manager).
  void take_frame(const WindowFrame& frame);

  // Where the mouse pointer is on the desktop; none when the layer cannot tell (the fake answers the
  // scripted "window.cursor" as "X,Y"; the browser's window tells no one where the pointer is).
  std::optional<PixelPoint> cursor_position() const;
  // Hands the window to the mouse for a move, or for a resize along its top edge, as a press on the
  // caption or on the top border would. Only the fake can: the browser's own window frame and the
  // window manager do it themselves, and neither is reachable from here.
  void begin_move();
  void begin_resize_north();

  // The client area as shown now: the whole monitor when maximized or full screen.
  PixelRect client_rect() const;
  WindowFrame frame() const { return {.client = client_rect(), .state = state_, .scale = current_monitor().scale}; }
  // The monitor the window is on: the one holding its centre, else the primary monitor.
  Monitor current_monitor() const;
  const std::vector<Monitor>& monitors() const { return monitors_; }

 private:
  void changed(std::string_view call, bool notify = true);
  void decoration_changed();
  void clamp_to_minimum();

  std::uint64_t id_;
  std::vector<Monitor> monitors_;
  std::string title_;
  std::shared_ptr<const WindowIcon> icon_;
  PixelRect normal_;
  std::uint32_t min_width_, min_height_;
  WindowState state_ = WindowState::normal;
  bool visible_ = false;
  bool topmost_ = false;
  std::function<void(const WindowFrame&)> listener_;
  std::function<void(const WindowDecoration&)> decoration_listener_;
};

}  // namespace quelto::platform
