#pragma once
// libX11 and libXrandr, loaded on first use: only a run on a desktop talks to the X server, and a
// start without one (the tests, a server machine) loads neither library.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace quelto::platform {

struct Xlib {
  decltype(&XOpenDisplay) open_display;
  decltype(&XCloseDisplay) close_display;
  decltype(&XInternAtom) intern_atom;
  decltype(&XResourceManagerString) resource_manager_string;
  decltype(&XQueryTree) query_tree;
  decltype(&XGetWindowProperty) get_window_property;
  decltype(&XChangeProperty) change_property;
  decltype(&XGetWindowAttributes) get_window_attributes;
  decltype(&XSendEvent) send_event;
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
// it arrived) are ignored; losing the X server ends the process at once.
const Xlib* xlib();

}  // namespace quelto::platform
