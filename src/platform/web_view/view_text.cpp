/*
 * Maps colours and enum values to fixed text; the returned views point to string literals and stay
 * valid.
 */
#include "platform/web_view/view_text.h"

#include <fmt/format.h>

namespace quelto::platform {

// Two hex digits per channel, alpha last: 255, 128, 0, 255 gives "#ff8000ff".
std::string rgba_text(Rgba color) { return fmt::format("#{:02x}{:02x}{:02x}{:02x}", color.r, color.g, color.b, color.a); }

std::string_view color_scheme_text(ColorScheme scheme) {
  switch (scheme) {
    case ColorScheme::light: return "light";
    case ColorScheme::dark: return "dark";
    // Leaves the switch to share the final return with values outside the enum; having no
    // `default` lets compilers warn about an unhandled enumerator.
    case ColorScheme::automatic: break;
  }
  return "automatic";
}

std::string_view window_state_text(WindowState state) {
  switch (state) {
    case WindowState::maximized: return "maximized";
    case WindowState::minimized: return "minimized";
    case WindowState::fullscreen: return "fullscreen";
    case WindowState::normal: break;
  }
  return "normal";
}

}  // namespace quelto::platform
