#include "app_state/page_events.h"

#include <string_view>

#include "app_state/tab_queries.h"

namespace quelto {

namespace {

bool is_transient(std::string_view text) {
  return text == "tabs-changed" || text.starts_with("live-cursor:") || text.starts_with("live-nav:") ||
         text.starts_with("open-failed:");
}

}  // namespace

void broadcast_event(TabState& tab, const std::string& text) {
  if (!tab.page_events.send(text) && !is_transient(text)) tab.sse_missed.store(true);
}

void broadcast_to_all_tabs(const AppState& state, const std::string& text) {
  TabList tabs = state.tabs.copy();
  for (const auto& tab : tabs) broadcast_event(*tab, text);
}

void send_to_active_tab(const AppState& state, std::string text) {
  current_tab(state)->page_events.send(std::move(text));
}

}  // namespace quelto
