/*
 * Finds the program's viewable windows by walking two levels of the X window tree, the root's
 * children and their children. of_program_class filters each candidate by its WM_CLASS property,
 * and take adds the position and size of those that pass. The connection lives for one call, so
 * the result is a snapshot.
 */
#include "platform/x11/x_program_windows.h"

#include <X11/Xatom.h>

#include <string_view>

#include "platform/environment.h"
#include "platform/x11/xlib.h"

namespace quelto::platform {
namespace {

using XWindow = ::Window;

// WM_CLASS holds the instance name and the class name, each ended by a NUL.
bool of_program_class(const Xlib& x, Display* display, XWindow window) {
  constexpr std::string_view program_class = "quelto";
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool ours = false;
  if (x.get_window_property(display, window, XA_WM_CLASS, 0, 64, False, XA_STRING, &type, &format, &count, &after,
                            &data) == Success &&
      data != nullptr && format == 8) {
    // With format 8, count is in bytes. For "main\0quelto\0" the first NUL is at 4, the rest
    // starts at 5, and cutting at the next NUL leaves "quelto".
    const std::string_view names(reinterpret_cast<const char*>(data), count);
    const std::size_t instance_end = names.find('\0');
    if (instance_end != std::string_view::npos) {
      std::string_view class_name = names.substr(instance_end + 1);
      class_name = class_name.substr(0, class_name.find('\0'));
      ours = class_name == program_class;
    }
  }
  if (data != nullptr) x.free(data);
  return ours;
}

}  // namespace

std::vector<PixelRect> x_program_windows() {
  if (const auto display = env_value("DISPLAY"); !display || display->empty()) return {};
  const Xlib* x = xlib();
  if (x == nullptr) return {};
  Display* display = x->open_display(nullptr);
  if (display == nullptr) return {};
  const XWindow root = DefaultRootWindow(display);
  std::vector<PixelRect> found;
  const auto take = [&](XWindow window) {
    // IsViewable also requires every ancestor to be mapped, so a window inside a hidden frame is
    // left out.
    XWindowAttributes attributes{};
    if (!of_program_class(*x, display, window) || x->get_window_attributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
      return;
    int left = 0, top = 0;
    XWindow child = 0;
    // The attributes hold a position relative to the parent, which may be a frame; translating the
    // window's own origin (0, 0) to the root gives its place on the screen.
    if (!x->translate_coordinates(display, window, root, 0, 0, &left, &top, &child)) return;
    found.push_back({.x = left,
                     .y = top,
                     .width = static_cast<std::uint32_t>(attributes.width),
                     .height = static_cast<std::uint32_t>(attributes.height)});
  };
  for (const XWindow top : x_children(*x, display, root)) {
    take(top);
    // A reparenting window manager keeps the client window inside its frame.
    for (const XWindow inner : x_children(*x, display, top)) take(inner);
  }
  x->close_display(display);
  return found;
}

}  // namespace quelto::platform
