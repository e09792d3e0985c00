#pragma once
// The light page a tab gets while its document still renders: the page chrome, a spinner, and a
// script that polls the tab's probe and reloads once the tab is rendered.
#include <string>

#include "pages/script_nonce.h"

namespace quelto {

struct LoadingPageValues {
  std::string title;
  std::string theme;  // the configuration's theme; empty follows the page or the system
  bool tabs_mode = false;
  bool folder_mode = false;
  bool desktop_frame = false;  // a window manager frames the window
  std::string ui_settings_json;  // not yet escaped for a script
};

NoncedPage loading_page(const LoadingPageValues& values);

}  // namespace quelto
