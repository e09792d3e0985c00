/*
 * Carries out the title-bar commands a page sends and keeps the theme in step between the
 * configuration, the pages, the browser's colour scheme and the views' backgrounds. The commands
 * act on the window, while the state before fullscreen and the pinned flag live in the shared
 * context. A theme change is stored, broadcast to the tabs, passed to the views through the
 * follow_theme hook and then applied to the browser. Any theme text other than "dark" and "light"
 * means following the system, and it is stored as the empty text.
 */
#include "shell/window/window_frame.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "app_state/page_events.h"
#include "config/config_file.h"
#include "config/config_transaction.h"
#include "platform/desktop.h"
#include "platform/registry.h"
#include "strings/bool_text.h"

namespace quelto {

namespace {

constexpr std::string_view kPersonalizeKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

void evaluate_in_active(const IpcContext& context, const std::string& script) {
  if (context.active_webview && context.active_webview->view != nullptr) context.active_webview->view->evaluate(script);
}

// "dark" and "light" are kept; anything else follows the system (the empty text).
std::string stored_theme(std::string_view value) { return value == "dark" || value == "light" ? std::string(value) : ""; }

// The earlier state is remembered so that a window that was maximised comes back maximised, not
// merely normal.
void toggle_fullscreen(platform::Window& window, FrameState& memory) {
  if (!window.fullscreen()) {
    memory.state_before_fullscreen = window.state();
    window.set_state(platform::WindowState::fullscreen);
  } else {
    window.set_state(memory.state_before_fullscreen);
  }
}

// A drag that starts on a maximised window first restores it under the pointer; without a pointer
// position nothing moves at all.
void begin_title_drag(platform::Window& window) {
  if (window.maximized()) {
    const auto cursor = window.cursor_position();
    if (!cursor) return;
    // Both rectangles are read before the restore, which changes the client area that the
    // pointer's share is measured against.
    const platform::PixelRect maximized = window.client_rect();
    const platform::PixelRect normal = window.normal_rect();
    window.set_state(platform::WindowState::normal);
    const platform::PixelPoint origin = drag_restore_origin(*cursor, maximized, normal.width);
    window.move_to(origin.x, origin.y);
  }
  // The move begins after the window has been placed under the pointer, so the drag carries on
  // from there.
  window.begin_move();
}

// Clamps to the 32-bit range, so a coordinate beyond it stops at the limit instead of wrapping.
std::int32_t saturated(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// With the pointer at (1440, 10) on a maximised area starting at x 0 and 1920 wide, the ratio is
// 0.75. A restored width of 800 puts 600 pixels left of the pointer, so the origin is (840, -6). A
// pointer outside the area counts as being on its nearer edge.
platform::PixelPoint drag_restore_origin(platform::PixelPoint cursor, platform::PixelRect maximized,
                                         std::uint32_t restored_width) {
  double ratio = 0.5;
  if (maximized.width > 0)
    ratio = std::clamp(static_cast<double>(static_cast<std::int64_t>(cursor.x) - maximized.x) / maximized.width, 0.0, 1.0);
  const auto left_of_cursor = static_cast<std::int64_t>(restored_width * ratio);
  return {.x = saturated(cursor.x - left_of_cursor), .y = saturated(static_cast<std::int64_t>(cursor.y) - 16)};
}

// Does nothing when the page has a stored choice or no toggle function. Otherwise it toggles only
// if the page's theme differs from the system's, then removes the storage key, so that a value
// written by the toggle does not count as the user's choice next time.
const char* const kThemeResyncScript = R"JS((function(){try{
var stored=null;try{stored=localStorage.getItem('quelto-theme');}catch(e){}
if(stored||typeof window.__toggleTheme!=='function')return;
var system=matchMedia('(prefers-color-scheme: dark)').matches?'dark':'light';
var page=document.documentElement.getAttribute('data-theme')||'light';
if(system!==page){window.__toggleTheme();try{localStorage.removeItem('quelto-theme');}catch(e){}}
}catch(e){}})();)JS";

bool system_prefers_dark() {
  const auto value = platform::read_value(platform::RegistryRoot::current_user, kPersonalizeKey, "AppsUseLightTheme");
  if (!value) return platform::desktop_prefers_dark();
  // A stored value of another type, or any number but 0, means light; the desktop is asked only
  // when no value could be read.
  return value->type == platform::RegistryType::number && value->data == "0";
}

platform::Rgba theme_background_color(std::string_view theme) {
  constexpr platform::Rgba kDark{.r = 30, .g = 30, .b = 30, .a = 255};
  constexpr platform::Rgba kWhite{};
  if (theme == "dark") return kDark;
  if (theme == "light") return kWhite;
  return system_prefers_dark() ? kDark : kWhite;
}

platform::ColorScheme color_scheme_for(std::string_view theme) {
  if (theme == "dark") return platform::ColorScheme::dark;
  if (theme == "light") return platform::ColorScheme::light;
  return platform::ColorScheme::automatic;
}

void apply_webview_color_scheme(platform::WebContext& web, std::string_view theme) {
  web.set_color_scheme(color_scheme_for(theme));
}

// True means the message was recognised, not that the window changed: a resize on a maximised
// window or a drag without a pointer position also returns true.
bool run_titlebar_command(const IpcContext& context, std::string_view message) {
  platform::Window& window = *context.window;
  if (message == "titlebar:min") {
    window.set_state(platform::WindowState::minimized);
  } else if (message == "titlebar:max") {
    window.set_state(window.maximized() ? platform::WindowState::normal : platform::WindowState::maximized);
  } else if (message == "titlebar:fullscreen") {
    toggle_fullscreen(window, *context.frame);
  } else if (message == "titlebar:pin") {
    // The new value comes from the shared state, not from the window, and is written back so that
    // the next press reverses it.
    const bool topmost = !context.state->always_on_top;
    window.set_topmost(topmost);
    context.state->always_on_top = topmost;
    evaluate_in_active(context, fmt::format("window.__mdTitlebarSetAlwaysOnTop&&window.__mdTitlebarSetAlwaysOnTop({})",
                                            bool_text(topmost)));
  } else if (message == "titlebar:drag") {
    begin_title_drag(window);
  } else if (message == "titlebar:resize:north") {
    if (!window.maximized() && !window.fullscreen()) window.begin_resize_north();
  } else {
    return false;
  }
  return true;
}

void persist_theme_choice(std::string_view value) {
  const std::string theme = stored_theme(value);
  // An unchanged theme ends here, without a write to the configuration.
  if (load_config().theme == theme) return;
  (void)update_config([&](AppConfig& config) { config.theme = theme; });
}

void change_theme(const IpcContext& context, std::string_view choice) {
  const std::string theme = stored_theme(choice);
  (void)update_config([&](AppConfig& config) { config.theme = theme; });
  // Pages get the choice as it was sent, such as "theme-changed:system", while the configuration
  // and the views get the stored form, which is empty in that case.
  broadcast_to_all_tabs(*context.state, fmt::format("theme-changed:{}", choice));
  // Every view takes the colour now, the hidden ones too, so that neither a reload nor a later
  // switch flashes the old colour.
  if (context.follow_theme) context.follow_theme(theme);
  // The steps above work without a shown view; the colour scheme and the script below are skipped.
  if (!context.active_webview || context.active_webview->view == nullptr) return;
  if (context.active_webview->web_context != nullptr)
    apply_webview_color_scheme(*context.active_webview->web_context, theme);
  // Evaluated after the colour scheme was set to automatic, because the script's
  // prefers-color-scheme query depends on it.
  if (theme.empty()) context.active_webview->view->evaluate(kThemeResyncScript);
}

void follow_theme_in_views(EventLoopContext& context, std::string_view theme) {
  context.theme_text = theme;
  // Worked out once, so the system preference is looked up a single time and all views get the
  // same colour.
  const platform::Rgba background = theme_background_color(theme);
  for (const TabView& view : context.tab_views) view.view->set_background_color(background);
}

}  // namespace quelto
