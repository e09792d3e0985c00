#pragma once
// The command line of the browser behind the web context.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quelto::platform {

struct BrowserLaunchSettings {
  std::filesystem::path user_data_dir;
  std::string extra_arguments;  // the shell's additional browser arguments, space separated
  bool has_display = false;     // a desktop to show windows on; otherwise the browser runs headless
  bool as_root = false;         // Chromium's sandbox refuses to run as root
};

// Chromium's arguments after the program name: the DevTools pipe, the profile folder, no network
// traffic of the browser's own, headless without a display, and the shell's arguments translated
// (Edge's own features dropped, the occlusion feature as Chromium's switch that keeps covered
// windows rendering, a debugging port kept only when it is 0 to 65535).
std::vector<std::string> chromium_arguments(const BrowserLaunchSettings& settings);

// Whether windows can be shown: DISPLAY names an X display.
bool has_display();

// The browser program (QUELTO_CHROMIUM, else chromium on the search path). Empty when there is none.
std::filesystem::path chromium_program();

}  // namespace quelto::platform
