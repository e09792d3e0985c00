#include "platform/web_view/browser_arguments.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "platform/browser_runtime.h"
#include "platform/debug_port.h"
#include "platform/environment.h"
#include "util/text_parts.h"

namespace quelto::platform {
namespace {

constexpr std::string_view disable_features_prefix = "--disable-features=";
constexpr std::string_view debugging_port_prefix = "--remote-debugging-port=";

// Without these Chromium reaches out to its own services at start, which a closed network refuses.
constexpr std::string_view quiet_arguments[] = {
    "--no-first-run",           "--no-default-browser-check",    "--disable-background-networking",
    "--disable-component-update", "--disable-sync",              "--disable-quic",
    "--disable-domain-reliability", "--password-store=basic",    "--hide-crash-restore-bubble",
};

// The shell turns off the occlusion tracking of WebView2's engine so that a view covered by another
// still renders: the tab hand-over lets the incoming page paint under the outgoing one. Chromium on
// an X display without a compositor treats a window the X server reports as covered as hidden, and
// its pages then draw no frame at all; this switch is its way of the same.
constexpr std::string_view occlusion_feature = "CalculateNativeWindowOcclusion";
constexpr std::string_view occluded_windows_render = "--disable-backgrounding-occluded-windows";

// Features named "ms..." belong to Edge's engine and the occlusion feature becomes Chromium's switch;
// Chromium would only warn about either.
std::vector<std::string> chromium_features(std::string_view list) {
  std::vector<std::string> translated;
  std::string kept;
  for (const std::string& feature : nonempty_trimmed_parts(list, U',')) {
    if (feature == occlusion_feature) {
      translated.emplace_back(occluded_windows_render);
      continue;
    }
    if (feature.starts_with("ms")) continue;
    if (!kept.empty()) kept += ',';
    kept += feature;
  }
  if (!kept.empty()) translated.push_back(std::string(disable_features_prefix) + kept);
  return translated;
}

std::vector<std::string> translated(std::string_view argument) {
  if (argument.starts_with(disable_features_prefix)) {
    return chromium_features(argument.substr(disable_features_prefix.size()));
  }
  if (argument.starts_with(debugging_port_prefix)) {
    if (!parse_debug_port(std::string_view(argument).substr(debugging_port_prefix.size()))) return {};
  }
  return {std::string(argument)};
}

}  // namespace

std::vector<std::string> chromium_arguments(const BrowserLaunchSettings& settings) {
  std::vector<std::string> arguments{"--remote-debugging-pipe", "--user-data-dir=" + settings.user_data_dir.string()};
  arguments.insert(arguments.end(), std::begin(quiet_arguments), std::end(quiet_arguments));
  if (settings.has_display) {
    // The windows are quelto's for the desktop, which groups them and finds the desktop entry by it.
    arguments.emplace_back("--class=quelto");
  } else {
    arguments.emplace_back("--headless=new");
    arguments.emplace_back("--disable-gpu");
  }
  // Without the sandbox the browser lays a warning bar over the top of a window it opens itself (the
  // start window, which the first view takes); the test-type switch keeps it away.
  if (settings.as_root) arguments.insert(arguments.end(), {"--no-sandbox", "--test-type"});
  for (const std::string& argument : nonempty_trimmed_parts(settings.extra_arguments, U' ')) {
    std::ranges::move(translated(argument), std::back_inserter(arguments));
  }
  arguments.emplace_back("about:blank");
  return arguments;
}

bool has_display() {
  const auto display = env_value("DISPLAY");
  return display && !display->empty();
}

std::filesystem::path chromium_program() {
  auto runtime = find_browser_runtime();
  if (!runtime) return {};
  // Debian's "chromium" is a launcher script whose default flags load extensions and allow remote
  // ones; the browser itself sits beside it.
  const std::filesystem::path debian_launcher = "/usr/bin/chromium";
  const std::filesystem::path debian_browser = "/usr/lib/chromium/chromium";
  if (*runtime == debian_launcher && ::access(debian_browser.c_str(), X_OK) == 0) return debian_browser;
  return *runtime;
}

}  // namespace quelto::platform
