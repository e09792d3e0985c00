#include "platform/x11/x_window_hints.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/environment.h"
#include "platform/x11/xlib.h"

namespace quelto::platform {

using XWindow = ::Window;

namespace {

// Far above any icon a window manager shows; a bigger picture is not worth its megabytes per window.
constexpr std::uint64_t max_icon_pixels = 1024 * 1024;

struct Atoms {
  Atom pid, icon, state, above, wm_state;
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

}  // namespace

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
                .wm_state = atom("WM_STATE")}});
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
  const std::uint64_t one = 1;
  (void)!::write(connection_->wake, &one, sizeof one);
}

namespace {

// The windows of one process on the X screen and what they were last given. Runs on the thread
// that owns the display.
class BrowserWindows {
 public:
  BrowserWindows(const Xlib& x, Display* display, const Atoms& atoms, pid_t browser)
      : x_(x), display_(display), atoms_(atoms), browser_(browser), root_(DefaultRootWindow(display)) {}

  // Every window of the process so far, and news of those to come.
  void watch_screen(const WantedHints& wanted) {
    x_.select_input(display_, root_, SubstructureNotifyMask);
    for (const XWindow top : children(root_)) {
      watch(top, wanted);
      // A reparenting window manager keeps the client window inside its frame.
      for (const XWindow inner : children(top)) watch(inner, wanted);
    }
  }

  void on_event(const XEvent& event, const WantedHints& wanted) {
    if (event.type == CreateNotify && event.xcreatewindow.parent == root_) {
      watch(event.xcreatewindow.window, wanted);
    } else if (event.type == DestroyNotify) {
      applied_.erase(event.xdestroywindow.window);
    } else if (event.type == PropertyNotify) {
      const XWindow window = event.xproperty.window;
      if (event.xproperty.atom == atoms_.pid) {
        take_if_ours(window, wanted);
      } else if (event.xproperty.atom == atoms_.icon && applied_.contains(window)) {
        apply_icon(window, wanted.icon);
      }
    }
  }

  void apply_all(const WantedHints& wanted) {
    for (const auto& [window, above] : applied_) apply(window, wanted);
  }

 private:
  std::vector<XWindow> children(XWindow parent) {
    XWindow root = 0, parent_of = 0;
    XWindow* list = nullptr;
    unsigned int count = 0;
    std::vector<XWindow> found;
    if (x_.query_tree(display_, parent, &root, &parent_of, &list, &count) != 0 && list != nullptr)
      found.assign(list, list + count);
    if (list != nullptr) x_.free(list);
    return found;
  }

  // Property changes tell when the browser names a new window as its own and when it sets an icon.
  void watch(XWindow window, const WantedHints& wanted) {
    x_.select_input(display_, window, PropertyChangeMask | StructureNotifyMask);
    take_if_ours(window, wanted);
  }

  void take_if_ours(XWindow window, const WantedHints& wanted) {
    if (applied_.contains(window) || !belongs(window)) return;
    applied_[window] = std::nullopt;
    apply(window, wanted);
  }

  bool belongs(XWindow window) {
    const auto pid = read_property(x_, display_, window, atoms_.pid, XA_CARDINAL, 1);
    return pid.size() == 1 && pid.front() == static_cast<unsigned long>(browser_);
  }

  void apply(XWindow window, const WantedHints& wanted) {
    apply_icon(window, wanted.icon);
    if (wanted.above && applied_[window] != wanted.above) {
      set_above(window, *wanted.above);
      applied_[window] = wanted.above;
    }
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
    if (!read_property(x_, display_, window, atoms_.wm_state, atoms_.wm_state, 2).empty()) {
      XEvent message{};
      message.xclient.type = ClientMessage;
      message.xclient.window = window;
      message.xclient.message_type = atoms_.state;
      message.xclient.format = 32;
      message.xclient.data.l[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
      message.xclient.data.l[1] = static_cast<long>(atoms_.above);
      message.xclient.data.l[3] = 1;  // from an application
      x_.send_event(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
      return;
    }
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
  std::map<XWindow, std::optional<bool>> applied_;  // the browser's windows and the "above" each has
};

}  // namespace

void XWindowHints::run() {
  Connection& c = *connection_;
  BrowserWindows windows(c.x, c.display, c.atoms, browser_);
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
