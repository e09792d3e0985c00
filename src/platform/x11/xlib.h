#pragma once
// libX11 and libXrandr, loaded on first use: only a run on a desktop talks to the X server, and a
// start without one (the tests, a server machine) loads neither library.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <functional>
#include <optional>
#include <vector>

namespace quelto::platform {

struct Xlib {
  decltype(&XOpenDisplay) open_display;
  decltype(&XCloseDisplay) close_display;
  decltype(&XInternAtom) intern_atom;
  decltype(&XResourceManagerString) resource_manager_string;
  decltype(&XQueryTree) query_tree;
  decltype(&XGetWindowProperty) get_window_property;
  decltype(&XChangeProperty) change_property;
  decltype(&XChangeWindowAttributes) change_window_attributes;
  decltype(&XGetWindowAttributes) get_window_attributes;
  decltype(&XTranslateCoordinates) translate_coordinates;
  decltype(&XSendEvent) send_event;
  decltype(&XWithdrawWindow) withdraw_window;
  decltype(&XSelectInput) select_input;
  decltype(&XNextEvent) next_event;
  decltype(&XPending) pending;
  decltype(&XFlush) flush;
  decltype(&XFree) free;
  decltype(&XSetErrorHandler) set_error_handler;
  decltype(&XConnectionNumber) connection_number;
  decltype(&XRRGetMonitors) get_monitors;  // null when libXrandr is missing
  decltype(&XRRFreeMonitors) free_monitors;
};

// The functions, or null when libX11 cannot be loaded. X errors (a window gone before a request on
// it arrived) are ignored. Losing the X server on a connection with a notice (below) runs the notice
// once, on the thread that found out, and that thread then waits for the process to end: the notice
// is to start the program's own exit. Losing it on any other connection ends the process at once.
const Xlib* xlib();

// The child windows of a window, bottom first; empty when it has none or is gone.
std::vector<::Window> x_children(const Xlib& x, Display* display, ::Window parent);

// The parent of a window; nothing when it is gone.
std::optional<::Window> x_parent(const Xlib& x, Display* display, ::Window window);

// Sets what losing the X server on that connection does; an empty notice drops it (before the
// connection is closed).
void on_display_lost(Display* display, std::function<void()> notice);

}  // namespace quelto::platform
