#pragma once
// The one normal end of a process that showed the main window.
#include <filesystem>

#include "platform/window/window.h"

namespace quelto {

// Keeps the window placement, the library and the closing state, removes this instance's record and
// ends the process with code 0. `document` is the current tab's path, empty for a blank tab.
[[noreturn]] void exit_app(const platform::Window& window, const std::filesystem::path& document);

}  // namespace quelto
