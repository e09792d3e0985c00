/*
 * Sets up the shared state and posts window events, holding the proxy's mutex from the null check
 * until the post returns.
 */
#include "app_state/app_state.h"

#include <utility>

namespace quelto {

AppState::AppState(std::string access_token, WindowFlags flags)
    : token(std::move(access_token)), maximized(flags.maximized), tabs_enabled(flags.tabs_enabled) {}

void send_user_event(AppState& state, UserEvent event) {
  std::lock_guard lock(state.event_proxy_mutex);
  if (state.event_proxy) state.event_proxy->post(std::move(event));
}

}  // namespace quelto
