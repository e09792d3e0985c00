#pragma once
// "Always on top", the icon and the task bar entries of the browser's windows, which are what the
// user sees of the main window. The DevTools protocol has none of them, so they go to the window
// manager as X properties of every window of the browser process, present and future. The browser
// shows each page's favicon as its app window's icon: whenever it replaces the icon, the thread here
// sets it back. Only the windows of shown views belong in the window manager's lists (task bar,
// pager, window switcher): every other window of the browser is one the user must not reach.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/web_view/web_view.h"

namespace quelto::platform {

// _NET_WM_ICON's cardinals of the picture: width, height, then one ARGB value per pixel; empty for a
// picture without pixels. Pictures larger than the cap are left out (the window manager scales).
std::vector<unsigned long> net_wm_icon_cardinals(const WindowIcon& icon);

// The browser names its X windows by no id of its own. A window is told apart by a title it shows
// for a moment, before its page loads: the browser's window id behind a fixed prefix.
std::string window_marker_title(long long window_id);
std::optional<long long> window_of_marker_title(std::string_view title);

// What the browser's windows are to have; "above" unset leaves their stacking alone. `listed`: the
// browser window ids of the windows the window manager may list; the other windows whose id is
// known are left out of its lists. `lowered`: the windows the window manager keeps in its lower
// layer, below every ordinary window: those of hidden views, and of a view shown under the one on
// top until it takes over. A window manager brings a minimized window back on top of the others,
// before it has painted (a black frame); in the lower layer it comes back under the window shown.
// The lowered windows stand in the shown one's place: minimized by the user, it takes them along.
struct WantedHints {
  std::optional<bool> above;
  // The browser window id of its start window, and the X instance name the browser gives its app's
  // windows (see name_start_window).
  std::optional<long long> start_window;
  std::string app_instance;
  std::vector<unsigned long> icon;
  std::set<long long> listed;
  std::set<long long> lowered;
  // Windows that are never shown (the browser's helpers): taken off the screen's lists altogether.
  std::set<long long> withdrawn;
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
  void set_listed(std::set<long long> listed, std::set<long long> lowered);
  // The browser window is never to be shown: the window manager lets go of it, so that no window
  // list, pager or window switcher offers it.
  void withdraw(long long window_id);
  // The browser's start window has no marker title the X side would see in time (the browser passes
  // titles to its windows in batches, up to a fifth of a second late): it is known instead as the
  // first of the browser's windows named after its app, whose X instance name is `app_instance`.
  // Told before any other window of the app opens.
  void name_start_window(long long window_id, std::string app_instance);
  // Waits until the X window showing the marker title of that browser window is known; false when
  // the time runs out first.
  bool await_window(long long window_id, std::chrono::milliseconds timeout);
  // The X window of that browser window, once known.
  std::optional<unsigned long> x_window(long long window_id);
  // Whether the window manager shows that browser window whole (see shown_whole in the source).
  bool shown_whole(long long window_id);
  // `notice` runs, on the thread, each time the window manager comes to show a window whole.
  void on_shown_whole(std::function<void(long long window_id)> notice);

 private:
  struct Connection;
  enum class ThreadEnd { running, returned, parked };

  XWindowHints(std::unique_ptr<Connection> connection, pid_t browser, std::function<void()> on_display_lost);
  void run();
  void wake();
  void learned(long long window_id, unsigned long x_window);
  void whole_changed(long long window_id, bool whole);

  std::unique_ptr<Connection> connection_;
  pid_t browser_;
  std::mutex mutex_;
  WantedHints wanted_;  // guarded by mutex_
  std::map<long long, unsigned long> known_;  // browser window ids and their X windows; guarded by mutex_
  std::condition_variable known_changed_;
  std::set<long long> whole_;  // guarded by mutex_
  std::function<void(long long)> on_shown_whole_;  // guarded by mutex_
  std::atomic<bool> stopping_{false};
  // Shared with the thread, which may still tell it after this is gone.
  std::shared_ptr<std::atomic<ThreadEnd>> end_ = std::make_shared<std::atomic<ThreadEnd>>(ThreadEnd::running);
  std::thread thread_;
};

}  // namespace quelto::platform
