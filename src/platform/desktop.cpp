#include "platform/desktop.h"

#include <chrono>
#include <future>
#include <string>

#include "platform/environment.h"
#include "platform/fake_script.h"
#include "platform/process.h"
#include "platform/x11/x_monitors.h"

namespace quelto::platform {

bool has_desktop() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (auto value = env_value(variable); value && !value->empty()) return true;
  }
  return false;
}

bool desktop_frames_windows() {
  static const bool framed = platform_kind() != PlatformKind::fake && x_window_manager_running();
  return framed;
}

bool portal_prefers_dark(std::string_view answer) {
  const auto number = answer.find("uint32 ");
  return number != std::string_view::npos && answer.substr(number + 7).starts_with('1');
}

bool gsettings_prefers_dark(std::string_view answer) { return answer.find("'prefer-dark'") != std::string_view::npos; }

namespace {

using namespace std::chrono_literals;

// A desktop without the portal or without GNOME answers at once; a wedged bus must not hold the start.
constexpr auto kAskLimit = 500ms;

std::string asked(std::initializer_list<std::string> argv) {
  const std::vector<std::string> command(argv);
  auto run = run_and_capture(command, kAskLimit);
  return run && run->exit_code == 0 ? run->output : std::string();
}

// The settings portal's colour scheme, asked only on a running session bus: asking without one may
// start a bus that outlives the program.
std::string portal_color_scheme() {
  if (!env_value("DBUS_SESSION_BUS_ADDRESS")) return {};
  return asked({"gdbus", "call", "--session", "--timeout", "1", "--dest", "org.freedesktop.portal.Desktop",
                "--object-path", "/org/freedesktop/portal/desktop", "--method",
                "org.freedesktop.portal.Settings.Read", "org.freedesktop.appearance", "color-scheme"});
}

bool ask_desktop() {
  if (!has_desktop()) return false;
  const std::string portal = portal_color_scheme();
  if (!portal.empty()) return portal_prefers_dark(portal);
  return gsettings_prefers_dark(asked({"gsettings", "get", "org.gnome.desktop.interface", "color-scheme"}));
}

// Each answer costs a process start or two, and the colours behind the pages do not follow later
// changes of the desktop: the question is asked once per process, on a thread of its own.
const std::shared_future<bool>& desktop_answer() {
  static const std::shared_future<bool> answer = std::async(std::launch::async, ask_desktop).share();
  return answer;
}

}  // namespace

void ask_desktop_colors() {
  if (platform_kind() != PlatformKind::fake) (void)desktop_answer();
}

bool desktop_prefers_dark() {
  if (platform_kind() == PlatformKind::fake) return scripted_text("desktop.color_scheme") == "dark";
  return desktop_answer().get();
}

}  // namespace quelto::platform
