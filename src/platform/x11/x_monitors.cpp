/*
 * Opens a short-lived X connection per call to read the monitor layout or to detect a window
 * manager. x_screen_monitors collects rectangles from XRandR or the whole screen, takes one scale
 * for them all from the X resources, and passes both to monitors_primary_first for filtering and
 * ordering. Without a display or the X library the callers get nullopt or false.
 */
#include "platform/x11/x_monitors.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "platform/environment.h"
#include "platform/x11/xlib.h"

#include <X11/Xatom.h>

namespace quelto::platform {

double scale_of_x_resources(std::string_view resources) {
  constexpr std::string_view key = "Xft.dpi:";
  for (std::size_t start = 0; start < resources.size();) {
    // On a last line without a newline find gives npos, which min turns into the text's end; start
    // then passes the end and the loop stops.
    const std::size_t end = std::min(resources.find('\n', start), resources.size());
    std::string_view line = resources.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    double dpi = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), dpi);
    // A value that does not parse or lies outside 24 to 960 is skipped and the search goes on to
    // later lines; 192 gives 192 / 96 = 2.0.
    if (error == std::errc() && dpi >= 24 && dpi <= 960) return dpi / 96.0;
  }
  return 1.0;
}

std::vector<Monitor> monitors_primary_first(const std::vector<XMonitor>& listed, double scale) {
  std::vector<Monitor> monitors;
  for (const XMonitor& monitor : listed) {
    // Dropping entries without area can leave the result empty, which x_screen_monitors turns into
    // nullopt.
    if (monitor.rect.width == 0 || monitor.rect.height == 0) continue;
    const Monitor entry{.rect = monitor.rect, .scale = scale};
    if (monitor.primary) monitors.insert(monitors.begin(), entry);
    else monitors.push_back(entry);
  }
  return monitors;
}

std::optional<std::vector<Monitor>> x_screen_monitors() {
  if (const auto display = env_value("DISPLAY"); !display || display->empty()) return std::nullopt;
  const Xlib* x = xlib();
  if (x == nullptr) return std::nullopt;
  Display* display = x->open_display(nullptr);
  if (display == nullptr) {
    // The window is then placed on a default monitor: say why.
    fmt::print(stderr, "[x11] cannot open the X display {}\n", *env_value("DISPLAY"));
    return std::nullopt;
  }
  std::vector<XMonitor> listed;
  if (x->get_monitors != nullptr) {
    int count = 0;
    // True asks for active monitors only; the returned array must go back through free_monitors.
    XRRMonitorInfo* info = x->get_monitors(display, DefaultRootWindow(display), True, &count);
    for (int i = 0; info != nullptr && i < count; ++i) {
      listed.push_back({.rect = {.x = info[i].x,
                                 .y = info[i].y,
                                 .width = static_cast<std::uint32_t>(std::max(info[i].width, 0)),
                                 .height = static_cast<std::uint32_t>(std::max(info[i].height, 0))},
                        .primary = info[i].primary != 0});
    }
    if (info != nullptr) x->free_monitors(info);
  }
  // A server without XRandR, or one listing no monitor: the whole screen is one.
  if (listed.empty()) {
    const int screen = DefaultScreen(display);
    listed.push_back({.rect = {.width = static_cast<std::uint32_t>(std::max(DisplayWidth(display, screen), 0)),
                               .height = static_cast<std::uint32_t>(std::max(DisplayHeight(display, screen), 0))},
                      .primary = true});
  }
  // The string belongs to the display connection, so it must be parsed before close_display; it is
  // null when no resources are set.
  const char* resources = x->resource_manager_string(display);
  const double scale = scale_of_x_resources(resources != nullptr ? resources : "");
  x->close_display(display);
  auto monitors = monitors_primary_first(listed, scale);
  if (monitors.empty()) return std::nullopt;
  return monitors;
}

bool x_window_manager_running() {
  if (const auto display = env_value("DISPLAY"); !display || display->empty()) return false;
  const Xlib* x = xlib();
  if (x == nullptr) return false;
  Display* display = x->open_display(nullptr);
  if (display == nullptr) return false;
  // True means the atom is not created: None shows that no client has named it, so the property
  // cannot be set.
  const Atom check = x->intern_atom(display, "_NET_SUPPORTING_WM_CHECK", True);
  bool running = false;
  if (check != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = x->get_window_property(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                              &format, &count, &after, &data);
    // Success alone does not prove that the property exists: a missing one comes back with type
    // None and count 0.
    running = status == Success && type == XA_WINDOW && count == 1;
    if (data != nullptr) x->free(data);
  }
  x->close_display(display);
  return running;
}

}  // namespace quelto::platform
