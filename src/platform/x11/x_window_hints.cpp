#include "platform/x11/x_window_hints.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>

#include "platform/environment.h"
#include "platform/x11/xlib.h"

namespace quelto::platform {

using XWindow = ::Window;

namespace {

// Far above any icon a window manager shows; a bigger picture is not worth its megabytes per window.
constexpr std::uint64_t max_icon_pixels = 1024 * 1024;

constexpr std::string_view marker_prefix = "quelto-window-";

struct Atoms {
  Atom pid, icon, state, above, below, skip_taskbar, skip_pager, wm_state, change_state, name, utf8, restack;
};

// The 32-bit items of a window property (Xlib hands them over as longs); empty when it is missing.
std::vector<unsigned long> read_property(const Xlib& x, Display* display, XWindow window, Atom property, Atom type,
                                         long max_items) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (x.get_window_property(display, window, property, 0, max_items, False, type, &actual_type, &format, &count,
                            &after, &data) == Success &&
      data != nullptr && format == 32 && actual_type == type) {
    // Xlib widens each 32-bit item to a long, sign-extending it: only the low 32 bits are the value.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) items.push_back(values[i] & 0xffffffffUL);
  }
  if (data != nullptr) x.free(data);
  return items;
}

// A text property of 8-bit items; empty when it is missing or of another type.
std::string read_text(const Xlib& x, Display* display, XWindow window, Atom property, Atom type) {
  constexpr long max_longs = 64;  // 256 bytes: more than any marker title
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (x.get_window_property(display, window, property, 0, max_longs, False, type, &actual_type, &format, &count, &after,
                            &data) == Success &&
      data != nullptr && format == 8 && actual_type == type)
    text.assign(reinterpret_cast<const char*>(data), count);
  if (data != nullptr) x.free(data);
  return text;
}

}  // namespace

std::string window_marker_title(long long window_id) { return std::string(marker_prefix) + std::to_string(window_id); }

std::optional<long long> window_of_marker_title(std::string_view title) {
  if (!title.starts_with(marker_prefix)) return std::nullopt;
  title.remove_prefix(marker_prefix.size());
  long long id = 0;
  const auto [end, error] = std::from_chars(title.data(), title.data() + title.size(), id);
  if (error != std::errc() || end != title.data() + title.size() || title.empty() || title.front() == '-')
    return std::nullopt;
  return id;
}

std::vector<unsigned long> net_wm_icon_cardinals(const WindowIcon& icon) {
  const std::uint64_t pixels = std::uint64_t{icon.width} * icon.height;
  if (pixels == 0 || pixels > max_icon_pixels || icon.rgba.size() != pixels * 4) return {};
  std::vector<unsigned long> cardinals{icon.width, icon.height};
  cardinals.reserve(pixels + 2);
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    const auto channel = [&](std::size_t offset) -> unsigned long { return icon.rgba[i + offset]; };
    cardinals.push_back((channel(3) << 24) | (channel(0) << 16) | (channel(1) << 8) | channel(2));
  }
  return cardinals;
}

struct XWindowHints::Connection {
  const Xlib& x;
  Display* display;
  int wake;  // an eventfd: the owner has news, or wants the thread to end
  Atoms atoms;
  ~Connection() {
    on_display_lost(display, {});
    x.close_display(display);
    ::close(wake);
  }
};

std::unique_ptr<XWindowHints> XWindowHints::start(pid_t browser, std::function<void()> on_display_lost) {
  if (const auto display = env_value("DISPLAY"); !display || display->empty()) return nullptr;
  const Xlib* x = xlib();
  if (x == nullptr) return nullptr;
  Display* display = x->open_display(nullptr);
  if (display == nullptr) return nullptr;
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    x->close_display(display);
    return nullptr;
  }
  const auto atom = [&](const char* name) { return x->intern_atom(display, name, False); };
  auto connection = std::unique_ptr<Connection>(new Connection{
      .x = *x,
      .display = display,
      .wake = wake,
      .atoms = {.pid = atom("_NET_WM_PID"),
                .icon = atom("_NET_WM_ICON"),
                .state = atom("_NET_WM_STATE"),
                .above = atom("_NET_WM_STATE_ABOVE"),
                .below = atom("_NET_WM_STATE_BELOW"),
                .skip_taskbar = atom("_NET_WM_STATE_SKIP_TASKBAR"),
                .skip_pager = atom("_NET_WM_STATE_SKIP_PAGER"),
                .wm_state = atom("WM_STATE"),
                .change_state = atom("WM_CHANGE_STATE"),
                .name = atom("_NET_WM_NAME"),
                .utf8 = atom("UTF8_STRING"),
                .restack = atom("_NET_RESTACK_WINDOW")}});
  return std::unique_ptr<XWindowHints>(new XWindowHints(std::move(connection), browser, std::move(on_display_lost)));
}

XWindowHints::XWindowHints(std::unique_ptr<Connection> connection, pid_t browser, std::function<void()> on_lost)
    : connection_(std::move(connection)), browser_(browser) {
  const auto tell = [](std::atomic<ThreadEnd>& end, ThreadEnd how) {
    end = how;
    end.notify_all();
  };
  platform::on_display_lost(connection_->display, [end = end_, tell, on_lost = std::move(on_lost)] {
    if (on_lost) on_lost();
    tell(*end, ThreadEnd::parked);
  });
  thread_ = std::thread([this, end = end_, tell] {
    run();
    tell(*end, ThreadEnd::returned);
  });
}

XWindowHints::~XWindowHints() {
  stopping_ = true;
  const std::uint64_t one = 1;
  (void)!::write(connection_->wake, &one, sizeof one);
  end_->wait(ThreadEnd::running);
  if (*end_ == ThreadEnd::parked) {
    // The thread waits inside Xlib, on the connection, for the exit already under way: neither
    // can be ended from here.
    thread_.detach();
    (void)connection_.release();
    return;
  }
  thread_.join();
}

void XWindowHints::set(const WindowDecoration& decoration) {
  {
    std::lock_guard lock(mutex_);
    // Stacking is left to the window manager until the user first pins the window.
    if (decoration.topmost || wanted_.above) wanted_.above = decoration.topmost;
    wanted_.icon = decoration.icon ? net_wm_icon_cardinals(*decoration.icon) : std::vector<unsigned long>{};
  }
  wake();
}

void XWindowHints::name_start_window(long long window_id, std::string app_instance) {
  {
    std::lock_guard lock(mutex_);
    wanted_.start_window = window_id;
    wanted_.app_instance = std::move(app_instance);
  }
  wake();
}

void XWindowHints::set_listed(std::set<long long> listed, std::set<long long> lowered) {
  {
    std::lock_guard lock(mutex_);
    if (wanted_.listed == listed && wanted_.lowered == lowered) return;
    wanted_.listed = std::move(listed);
    wanted_.lowered = std::move(lowered);
  }
  wake();
}

void XWindowHints::withdraw(long long window_id) {
  {
    std::lock_guard lock(mutex_);
    if (!wanted_.withdrawn.insert(window_id).second) return;
  }
  wake();
}

bool XWindowHints::await_window(long long window_id, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return known_changed_.wait_for(lock, timeout, [&] { return known_.contains(window_id); });
}

std::optional<unsigned long> XWindowHints::x_window(long long window_id) {
  std::lock_guard lock(mutex_);
  const auto found = known_.find(window_id);
  if (found == known_.end()) return std::nullopt;
  return found->second;
}

void XWindowHints::learned(long long window_id, unsigned long x_window) {
  {
    std::lock_guard lock(mutex_);
    known_[window_id] = x_window;
  }
  known_changed_.notify_all();
}

bool XWindowHints::shown_whole(long long window_id) {
  std::lock_guard lock(mutex_);
  return whole_.contains(window_id);
}

void XWindowHints::on_shown_whole(std::function<void(long long)> notice) {
  std::lock_guard lock(mutex_);
  on_shown_whole_ = std::move(notice);
}

void XWindowHints::whole_changed(long long window_id, bool whole) {
  std::function<void(long long)> notice;
  {
    std::lock_guard lock(mutex_);
    if (!whole) {
      whole_.erase(window_id);
      return;
    }
    whole_.insert(window_id);
    notice = on_shown_whole_;
  }
  if (notice) notice(window_id);
}

void XWindowHints::wake() {
  const std::uint64_t one = 1;
  (void)!::write(connection_->wake, &one, sizeof one);
}

namespace {

// The windows of one process on the X screen and what they were last given. Runs on the thread
// that owns the display.
class BrowserWindows {
 public:
  BrowserWindows(const Xlib& x, Display* display, const Atoms& atoms, pid_t browser,
                 std::function<void(long long, XWindow)> on_learned, std::function<void(long long, bool)> on_whole)
      : x_(x),
        display_(display),
        atoms_(atoms),
        browser_(browser),
        root_(DefaultRootWindow(display)),
        on_learned_(std::move(on_learned)),
        on_whole_(std::move(on_whole)) {}

  // Every window of the process so far, and news of those to come.
  void watch_screen(const WantedHints& wanted) {
    x_.select_input(display_, root_, SubstructureNotifyMask);
    for (const XWindow top : x_children(x_, display_, root_)) {
      watch(top, wanted);
      // A reparenting window manager keeps the client window inside its frame.
      for (const XWindow inner : x_children(x_, display_, top)) watch(inner, wanted);
    }
  }

  void on_event(const XEvent& event, const WantedHints& wanted) {
    if (event.type == MapNotify || event.type == UnmapNotify || event.type == ConfigureNotify ||
        event.type == ReparentNotify)
      look_whole(event.xany.window);
    if (event.type == CreateNotify && event.xcreatewindow.parent == root_) {
      watch(event.xcreatewindow.window, wanted);
    } else if (event.type == DestroyNotify) {
      applied_.erase(event.xdestroywindow.window);
    } else if (event.type == PropertyNotify) {
      const XWindow window = event.xproperty.window;
      const Atom property = event.xproperty.atom;
      if (property == atoms_.pid) {
        take_if_ours(window, wanted);
      } else if (const auto found = applied_.find(window); found != applied_.end()) {
        if (property == atoms_.icon) apply_icon(window, wanted.icon);
        if (property == atoms_.name) learn_id(found->second, window, wanted);
        // Managed now, or its states changed: the window manager's lists may need telling again.
        if (property == atoms_.wm_state || property == atoms_.state) apply_listing(window, found->second, wanted);
        if (property == atoms_.wm_state) follow_minimized(found->second, window, wanted);
      }
    }
  }

  void apply_all(const WantedHints& wanted) {
    learn_start_window(wanted);
    for (const auto& [window, applied] : applied_) apply(window, wanted);
  }

 private:
  // Property changes tell when the browser names a new window as its own and when it sets an icon.
  void watch(XWindow window, const WantedHints& wanted) {
    x_.select_input(display_, window, PropertyChangeMask | StructureNotifyMask);
    take_if_ours(window, wanted);
  }

  // What a window of the browser was last given, and which browser window it is once known.
  struct Applied {
    std::optional<bool> above;
    std::optional<long long> id;
    bool whole = false;
    XWindow frame = 0;  // the window's top-level ancestor when last looked at
  };

  // A window of the browser, or the frame a window manager keeps one in, was shown, hidden, moved or
  // sized: whether the windows concerned are shown whole now.
  void look_whole(XWindow changed) {
    for (auto& [window, applied] : applied_) {
      if (!applied.id || (window != changed && applied.frame != changed)) continue;
      const bool whole = shown_whole(window, applied);
      if (whole == applied.whole) continue;
      applied.whole = whole;
      on_whole_(*applied.id, whole);
    }
  }

  // Viewable, in a frame at least its size. A window manager that animates a window's way back from
  // the minimized state grows the frame around it first, showing only part of it (under openbox a
  // title bar sweeping over the window below), for a tenth of a second or more after mapping it.
  bool shown_whole(XWindow window, Applied& applied) {
    XWindowAttributes own{};
    if (x_.get_window_attributes(display_, window, &own) == 0 || own.map_state != IsViewable) return false;
    applied.frame = window;
    for (auto parent = x_parent(x_, display_, window); parent && *parent != root_ && *parent != 0;
         parent = x_parent(x_, display_, *parent))
      applied.frame = *parent;
    if (applied.frame == window) return true;
    XWindowAttributes frame{};
    return x_.get_window_attributes(display_, applied.frame, &frame) != 0 && frame.width >= own.width &&
           frame.height >= own.height;
  }

  void take_if_ours(XWindow window, const WantedHints& wanted) {
    if (applied_.contains(window) || !belongs(window)) return;
    keep_contents(window);
    Applied& applied = applied_[window];
    learn_id(applied, window, wanted);
    learn_start_window(wanted);
    apply(window, wanted);
  }

  // The id stays once learnt: the page's own title replaces the marker soon after.
  void learn_id(Applied& applied, XWindow window, const WantedHints& wanted) {
    if (applied.id) return;
    if (const auto id = window_of_marker_title(read_text(x_, display_, window, atoms_.name, atoms_.utf8)))
      know(applied, window, *id, wanted);
  }

  // The first window named after the app: a client's X window ids grow with each window it makes, and
  // the start window is the browser's first app window.
  void learn_start_window(const WantedHints& wanted) {
    if (!wanted.start_window || start_learned_) return;
    for (auto& [window, applied] : applied_) {
      const std::string names = read_text(x_, display_, window, XA_WM_CLASS, XA_STRING);
      if (applied.id || names.substr(0, names.find('\0')) != wanted.app_instance) continue;
      start_learned_ = true;
      return know(applied, window, *wanted.start_window, wanted);
    }
  }

  void know(Applied& applied, XWindow window, long long id, const WantedHints& wanted) {
    applied.id = id;
    apply_listing(window, applied, wanted);
    on_learned_(id, window);
    look_whole(window);
  }

  // A tab switch shows the incoming window from under the outgoing one. Without a compositor the X
  // server forgets what a covered window drew, and the window would show blank until the browser
  // drew it again a frame or two later; kept, it shows the page it painted underneath at once.
  void keep_contents(XWindow window) {
    XSetWindowAttributes attributes{};
    attributes.backing_store = WhenMapped;
    x_.change_window_attributes(display_, window, CWBackingStore, &attributes);
  }

  bool belongs(XWindow window) {
    const auto pid = read_property(x_, display_, window, atoms_.pid, XA_CARDINAL, 1);
    return pid.size() == 1 && pid.front() == static_cast<unsigned long>(browser_);
  }

  void apply(XWindow window, const WantedHints& wanted) {
    Applied& applied = applied_[window];
    apply_icon(window, wanted.icon);
    if (wanted.above && applied.above != wanted.above) {
      set_above(window, *wanted.above);
      applied.above = wanted.above;
    }
    apply_listing(window, applied, wanted);
  }

  // A window of a view that is not shown, or of none, stays out of the task bar and the pager; the
  // lowered ones stay in the lower layer. Only a window manager keeps such lists and layers, and it
  // takes a change only as a request once it manages the window; until then (and without one)
  // nothing is asked. Asked again only while the window's states differ from what it is to have, so
  // the manager's own answer ends the exchange.
  void apply_listing(XWindow window, const Applied& applied, const WantedHints& wanted) {
    if (!applied.id || !managed(window)) return;
    // Unmapped by another client, the window is let go by the window manager (and told so by the
    // synthetic notice the withdrawal sends), whatever state it had.
    if (wanted.withdrawn.contains(*applied.id)) return (void)x_.withdraw_window(display_, window, DefaultScreen(display_));
    const bool skip = !wanted.listed.contains(*applied.id);
    const bool lowered = wanted.lowered.contains(*applied.id);
    const auto states = read_property(x_, display_, window, atoms_.state, XA_ATOM, 64);
    const auto has = [&](Atom state) { return std::ranges::find(states, state) != states.end(); };
    if (has(atoms_.skip_taskbar) != skip || has(atoms_.skip_pager) != skip)
      ask_state(window, skip, atoms_.skip_taskbar, atoms_.skip_pager);
    if (has(atoms_.below) == lowered) return;
    ask_state(window, lowered, atoms_.below);
    // Back among the ordinary windows, it goes on top of them: the browser's own request to bring it
    // to the front may have reached the manager while it was still in the lower layer.
    if (!lowered) ask_raise(window);
  }

  // The lowered windows stand under the shown one, in its place: minimized by the user through the
  // window manager, it takes them along at once, before the page and the browser have told the
  // program (which minimizes them then too, and brings them back with the shown one).
  void follow_minimized(const Applied& applied, XWindow window, const WantedHints& wanted) {
    if (!applied.id || wanted.lowered.contains(*applied.id)) return;
    const auto state = read_property(x_, display_, window, atoms_.wm_state, atoms_.wm_state, 2);
    if (state.empty() || state.front() != IconicState) return;
    for (const auto& [other, other_applied] : applied_) {
      if (other == window || !other_applied.id || !wanted.lowered.contains(*other_applied.id) || !managed(other)) continue;
      XEvent message{};
      message.xclient.type = ClientMessage;
      message.xclient.window = other;
      message.xclient.message_type = atoms_.change_state;
      message.xclient.format = 32;
      message.xclient.data.l[0] = IconicState;
      x_.send_event(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    }
  }

  // _NET_RESTACK_WINDOW to the top, as a pager asks it.
  void ask_raise(XWindow window) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = atoms_.restack;
    message.xclient.format = 32;
    message.xclient.data.l[0] = 2;  // from a pager
    message.xclient.data.l[1] = None;
    message.xclient.data.l[2] = Above;
    x_.send_event(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
  }

  // WM_STATE says Normal or Iconic; a window manager may leave Withdrawn behind on a window it let go.
  bool managed(XWindow window) {
    const auto state = read_property(x_, display_, window, atoms_.wm_state, atoms_.wm_state, 2);
    return !state.empty() && state.front() != WithdrawnState;
  }

  // _NET_WM_STATE_ADD or _REMOVE of one or two states, as a request to the window manager.
  void ask_state(XWindow window, bool add, Atom first, Atom second = None) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = atoms_.state;
    message.xclient.format = 32;
    message.xclient.data.l[0] = add ? 1 : 0;
    message.xclient.data.l[1] = static_cast<long>(first);
    message.xclient.data.l[2] = static_cast<long>(second);
    message.xclient.data.l[3] = 1;  // from an application
    x_.send_event(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
  }

  // Set only when it differs: each set comes back as a property change.
  void apply_icon(XWindow window, const std::vector<unsigned long>& icon) {
    if (icon.empty()) return;
    const auto current =
        read_property(x_, display_, window, atoms_.icon, XA_CARDINAL, static_cast<long>(icon.size() + 1));
    if (current == icon) return;
    x_.change_property(display_, window, atoms_.icon, XA_CARDINAL, 32, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
  }

  // A window the window manager manages (it has WM_STATE) changes state by asking the manager; one
  // it does not manage yet carries the state the manager will read when it does.
  void set_above(XWindow window, bool above) {
    if (managed(window)) return ask_state(window, above, atoms_.above);
    auto states = read_property(x_, display_, window, atoms_.state, XA_ATOM, 64);
    std::erase(states, atoms_.above);
    if (above) states.push_back(atoms_.above);
    x_.change_property(display_, window, atoms_.state, XA_ATOM, 32, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
  }

  const Xlib& x_;
  Display* display_;
  const Atoms& atoms_;
  pid_t browser_;
  XWindow root_;
  std::function<void(long long, XWindow)> on_learned_;
  std::function<void(long long, bool)> on_whole_;
  std::map<XWindow, Applied> applied_;  // the browser's windows, in the order of their X ids
  bool start_learned_ = false;
};

}  // namespace

void XWindowHints::run() {
  Connection& c = *connection_;
  BrowserWindows windows(c.x, c.display, c.atoms, browser_,
                         [this](long long window_id, XWindow window) { learned(window_id, window); },
                         [this](long long window_id, bool whole) { whole_changed(window_id, whole); });
  // The thread's own copy: taken when the owner says there is news, not at every event.
  const auto take_wanted = [this] {
    std::lock_guard lock(mutex_);
    return wanted_;
  };
  WantedHints wanted = take_wanted();
  windows.watch_screen(wanted);
  pollfd sources[2] = {{.fd = c.x.connection_number(c.display), .events = POLLIN},
                       {.fd = c.wake, .events = POLLIN}};
  while (!stopping_) {
    while (c.x.pending(c.display) > 0) {
      XEvent event;
      c.x.next_event(c.display, &event);
      windows.on_event(event, wanted);
    }
    c.x.flush(c.display);
    if (::poll(sources, 2, -1) < 0 && errno != EINTR) return;
    if (sources[1].revents & POLLIN) {
      std::uint64_t count = 0;
      (void)!::read(c.wake, &count, sizeof count);
      if (stopping_) return;
      wanted = take_wanted();
      windows.apply_all(wanted);
    }
  }
}

}  // namespace quelto::platform
