#include "app_state/page_events.h"

#include <string_view>

#include "app_state/tab_queries.h"

namespace quelto {

namespace {

bool is_transient(std::string_view text) {
  return text == "tabs-changed" || text.starts_with("live-cursor:") || text.starts_with("live-nav:") ||
         text.starts_with("open-failed:");
}

// Texts a page brings itself up to date with whenever its stream opens again (the library views, the
// stored theme and colour scheme). Missed, they must not mark the tab: the mark makes the page show
// its document afresh, which for a large page means parsing it again while the user clicks in it.
bool is_caught_up_on_resume(std::string_view text) {
  return text == "library-changed" || text.starts_with("color-scheme:") || text.starts_with("theme-changed:");
}

// Texts after which a page is only right once it is built again in the new settings.
bool changes_settings(std::string_view text) {
  return text == kSettingsChanged || text.starts_with("lang-changed:");
}

}  // namespace

void broadcast_event(TabState& tab, const std::string& text) {
  if (tab.page_events.send(text) || is_transient(text) || is_caught_up_on_resume(text)) return;
  tab.sse_missed.store(true);
  if (changes_settings(text)) tab.settings_missed.store(true);
}

void broadcast_to_all_tabs(const AppState& state, const std::string& text) {
  TabList tabs = state.tabs.copy();
  for (const auto& tab : tabs) broadcast_event(*tab, text);
}

void broadcast_to_other_tabs(const AppState& state, const TabState& skipped, const std::string& text) {
  TabList tabs = state.tabs.copy();
  for (const auto& tab : tabs)
    if (tab.get() != &skipped) broadcast_event(*tab, text);
}

void send_to_active_tab(const AppState& state, std::string text) {
  current_tab(state)->page_events.send(std::move(text));
}

}  // namespace quelto
