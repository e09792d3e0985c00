#pragma once
// "Always on top" and the icon of the browser's windows, which are what the user sees of the main
// window. The DevTools protocol has neither, so they go to the window manager as X properties of
// every window of the browser process, present and future. The browser shows each page's favicon as
// its app window's icon: whenever it replaces the icon, the thread here sets it back.
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/web_view/web_view.h"

namespace quelto::platform {

// _NET_WM_ICON's cardinals of the picture: width, height, then one ARGB value per pixel; empty for a
// picture without pixels. Pictures larger than the cap are left out (the window manager scales).
std::vector<unsigned long> net_wm_icon_cardinals(const WindowIcon& icon);

// What the browser's windows are to have; "above" unset leaves their stacking alone.
struct WantedHints {
  std::optional<bool> above;
  std::vector<unsigned long> icon;
};

class XWindowHints {
 public:
  // Nothing without an X display. `on_display_lost` runs once, on the thread, when the X server goes
  // away; the thread then waits for the process to end.
  static std::unique_ptr<XWindowHints> start(pid_t browser, std::function<void()> on_display_lost);
  ~XWindowHints();  // ends the thread, or leaves it waiting when the X server is gone
  XWindowHints(const XWindowHints&) = delete;
  XWindowHints& operator=(const XWindowHints&) = delete;

  void set(const WindowDecoration& decoration);

 private:
  struct Connection;
  enum class ThreadEnd { running, returned, parked };

  XWindowHints(std::unique_ptr<Connection> connection, pid_t browser, std::function<void()> on_display_lost);
  void run();

  std::unique_ptr<Connection> connection_;
  pid_t browser_;
  std::mutex mutex_;
  WantedHints wanted_;  // guarded by mutex_
  std::atomic<bool> stopping_{false};
  // Shared with the thread, which may still tell it after this is gone.
  std::shared_ptr<std::atomic<ThreadEnd>> end_ = std::make_shared<std::atomic<ThreadEnd>>(ThreadEnd::running);
  std::thread thread_;
};

}  // namespace quelto::platform
