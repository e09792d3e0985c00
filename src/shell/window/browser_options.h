#pragma once
// The browser of a window of the shell: this process's profile folder, the shell's arguments, and
// the window closed when the browser goes or the user closes it on the desktop.
#include <functional>

#include "platform/web_view/web_view.h"

namespace quelto {

platform::WebContextOptions window_browser_options(platform::PostToMain post, std::function<void()> close_window);

}  // namespace quelto
