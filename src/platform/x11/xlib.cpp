#include "platform/x11/xlib.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace quelto::platform {
namespace {

template <class Function>
bool bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// Windows of the browser come and go under our requests; such errors say nothing we act on.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// Never destroyed: a connection may be lost while the process ends.
struct LostNotices {
  std::mutex mutex;
  std::map<Display*, std::function<void()>> by_display;
};

LostNotices& lost_notices() {
  static auto* notices = new LostNotices;
  return *notices;
}

// The X server is gone, and every window with it. Xlib calls exit() when this returns, which would
// run static destructors under the program's running threads: the thread that found out hands the
// news on and waits here for the exit that starts, or ends the process itself when no one listens.
[[noreturn]] int end_with_the_display(Display* display) {
  std::function<void()> notice;
  {
    LostNotices& notices = lost_notices();
    std::lock_guard lock(notices.mutex);
    if (const auto found = notices.by_display.find(display); found != notices.by_display.end()) {
      notice = std::move(found->second);
      notices.by_display.erase(found);
    }
  }
  if (!notice) ::_exit(1);
  notice();
  while (true) ::pause();
}

// All functions of libX11 or none; libXrandr only adds the monitor list.
std::optional<Xlib> load() {
  void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return std::nullopt;
  Xlib lib{};
  decltype(&XInitThreads) init_threads = nullptr;
  decltype(&XSetIOErrorHandler) set_io_error_handler = nullptr;
  const bool complete =
      bind(x11, "XInitThreads", init_threads) && bind(x11, "XOpenDisplay", lib.open_display) &&
      bind(x11, "XCloseDisplay", lib.close_display) && bind(x11, "XInternAtom", lib.intern_atom) &&
      bind(x11, "XResourceManagerString", lib.resource_manager_string) && bind(x11, "XQueryTree", lib.query_tree) &&
      bind(x11, "XGetWindowProperty", lib.get_window_property) && bind(x11, "XChangeProperty", lib.change_property) &&
      bind(x11, "XChangeWindowAttributes", lib.change_window_attributes) &&
      bind(x11, "XGetWindowAttributes", lib.get_window_attributes) &&
      bind(x11, "XTranslateCoordinates", lib.translate_coordinates) && bind(x11, "XSendEvent", lib.send_event) &&
      bind(x11, "XWithdrawWindow", lib.withdraw_window) &&
      bind(x11, "XSelectInput", lib.select_input) && bind(x11, "XNextEvent", lib.next_event) &&
      bind(x11, "XPending", lib.pending) && bind(x11, "XFlush", lib.flush) && bind(x11, "XFree", lib.free) &&
      bind(x11, "XSetErrorHandler", lib.set_error_handler) && bind(x11, "XConnectionNumber", lib.connection_number) &&
      bind(x11, "XSetIOErrorHandler", set_io_error_handler);
  if (!complete) return std::nullopt;
  // Displays are opened on more than one thread, one each.
  init_threads();
  lib.set_error_handler(ignore_error);
  set_io_error_handler(end_with_the_display);
  if (void* randr = ::dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL)) {
    if (!bind(randr, "XRRGetMonitors", lib.get_monitors) || !bind(randr, "XRRFreeMonitors", lib.free_monitors))
      lib.get_monitors = nullptr;
  }
  return lib;
}

}  // namespace

void on_display_lost(Display* display, std::function<void()> notice) {
  LostNotices& notices = lost_notices();
  std::lock_guard lock(notices.mutex);
  if (notice) {
    notices.by_display.insert_or_assign(display, std::move(notice));
  } else {
    notices.by_display.erase(display);
  }
}

namespace {

struct Tree {
  ::Window parent = 0;
  std::vector<::Window> children;
};

std::optional<Tree> tree_of(const Xlib& x, Display* display, ::Window window) {
  ::Window root = 0;
  ::Window* list = nullptr;
  unsigned int count = 0;
  Tree tree;
  const bool read = x.query_tree(display, window, &root, &tree.parent, &list, &count) != 0;
  if (read && list != nullptr) tree.children.assign(list, list + count);
  if (list != nullptr) x.free(list);
  if (!read) return std::nullopt;
  return tree;
}

}  // namespace

std::vector<::Window> x_children(const Xlib& x, Display* display, ::Window parent) {
  auto tree = tree_of(x, display, parent);
  return tree ? std::move(tree->children) : std::vector<::Window>();
}

std::optional<::Window> x_parent(const Xlib& x, Display* display, ::Window window) {
  const auto tree = tree_of(x, display, window);
  if (!tree) return std::nullopt;
  return tree->parent;
}

const Xlib* xlib() {
  static const std::optional<Xlib> loaded = load();
  return loaded ? &*loaded : nullptr;
}

}  // namespace quelto::platform
