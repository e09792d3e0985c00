#pragma once
// The main window's event handler: window events, the fake platform's control lines and the
// UserEvents other threads post. Main thread, one event at a time.
#include <atomic>

#include "shell/context/event_loop_context.h"

namespace quelto {

// Whether the window shows full screen; set on every resize.
extern std::atomic<bool> window_fullscreen;

// Handles one event; always answers true (the loop goes on; the close ends the process itself).
bool handle_main_user_event(EventLoopContext& context, MainEventLoop::Event event);

// The page script that scrolls to a source line.
std::string locate_line_script(std::uint32_t line);

}  // namespace quelto
