#pragma once
// The native side of the page-drawn title bar: its commands, the window states told to the page, and
// the colour theme of the configuration, the pages and the web views. Main thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/web_view/web_view.h"
#include "shell/context/event_loop_context.h"
#include "shell/context/ipc_context.h"

namespace quelto {

// The system's apps theme: the registry value AppsUseLightTheme where one is stored (dark when it is
// the DWORD 0), else the desktop's own preference.
bool system_prefers_dark();

// The colour behind the pages, seen before a page paints: dark (30, 30, 30) for the theme "dark",
// white for "light", else what the system prefers.
platform::Rgba theme_background_color(std::string_view theme);

// dark for "dark", light for "light", automatic for anything else (the system decides).
platform::ColorScheme color_scheme_for(std::string_view theme);
void apply_webview_color_scheme(platform::WebContext& web, std::string_view theme);

// Where a maximised window dragged by its title bar goes once restored: the pointer keeps its place
// across the width (as a share of the maximised width, 0.5 when that is empty) and sits 16 pixels
// below the top edge.
platform::PixelPoint drag_restore_origin(platform::PixelPoint cursor, platform::PixelRect maximized,
                                         std::uint32_t restored_width);

// "titlebar:min", "titlebar:max", "titlebar:fullscreen", "titlebar:pin", "titlebar:drag" and
// "titlebar:resize:north"; false for any other message.
bool run_titlebar_command(const IpcContext& context, std::string_view message);

// "theme-bar:<value>": the page's own choice kept in the configuration; nothing else changes.
void persist_theme_choice(std::string_view value);

// "theme:dark", "theme:light", "theme:system": configuration, pages, colour scheme.
void change_theme(const IpcContext& context, std::string_view choice);

// The theme taken by every tab's view of the window (the shown one and the hidden ones) and by the
// views made from now on.
void follow_theme_in_views(EventLoopContext& context, std::string_view theme);

// Evaluated in the shown page after "theme:system": the page drops a stored choice that differs
// from the system's.
extern const char* const kThemeResyncScript;

}  // namespace quelto
