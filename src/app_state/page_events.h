#pragma once
// Sending page events to the open pages of one tab or of all tabs.
#include <string>

#include "app_state/app_state.h"

namespace quelto {

// Sends the text on the tab's channel. When no page listens, every text but the transient ones
// ("tabs-changed", "live-cursor:…", "live-nav:…", "open-failed:…") marks the tab's sse_missed.
void broadcast_event(TabState& tab, const std::string& text);

// broadcast_event for every tab, on a copy of the tab list taken under its read lock.
void broadcast_to_all_tabs(const AppState& state, const std::string& text);

// A send on the active tab's channel that marks nothing when no page listens ("live-select:" only).
void send_to_active_tab(const AppState& state, std::string text);

}  // namespace quelto
