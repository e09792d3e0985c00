#pragma once
// Sending page events to the open pages of one tab or of all tabs.
#include <string>
#include <string_view>

#include "app_state/app_state.h"

namespace quelto {

// A setting that pages show was saved (fonts, the UI settings): pages built before it are out of date.
inline constexpr std::string_view kSettingsChanged = "settings-changed";

// Sends the text on the tab's channel. When no page listens, every text but the transient ones
// ("tabs-changed", "live-cursor:…", "live-nav:…", "open-failed:…") and those a page catches up on
// when shown again ("library-changed", "color-scheme:…", "theme-changed:…") marks the tab's
// sse_missed, and a settings or language change marks its settings_missed as well.
void broadcast_event(TabState& tab, const std::string& text);

// broadcast_event for every tab, on a copy of the tab list taken under its read lock.
void broadcast_to_all_tabs(const AppState& state, const std::string& text);

// broadcast_event for every tab but one (the tab whose page made the change and shows it already).
void broadcast_to_other_tabs(const AppState& state, const TabState& skipped, const std::string& text);

// A send on the active tab's channel that marks nothing when no page listens ("live-select:" only).
void send_to_active_tab(const AppState& state, std::string text);

}  // namespace quelto
