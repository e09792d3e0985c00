#pragma once
// The graphical desktop: whether one is there to show windows and dialogs on, and the colours it asks
// applications for.
#include <string_view>

namespace quelto::platform {

// True when DISPLAY or WAYLAND_DISPLAY names one.
bool has_desktop();

// Whether a window manager frames the program's windows (one runs on the X display): the title bar
// and the window buttons the user sees are then its frame's. Asked once per process; false for the fake.
bool desktop_frames_windows();

// Whether the desktop asks for dark colours: the settings portal's colour scheme, else GNOME's
// setting. False without a desktop or an answer. Asked once per process. Fake: the scripted text
// "desktop.color_scheme" ("dark" for dark).
bool desktop_prefers_dark();

// Starts asking the desktop now, so that the answer is in by the time the first view needs it.
void ask_desktop_colors();

// The two answers read: the portal's "(<<uint32 1>>,)" (1 prefers dark) and gsettings' "'prefer-dark'".
bool portal_prefers_dark(std::string_view answer);
bool gsettings_prefers_dark(std::string_view answer);

}  // namespace quelto::platform
