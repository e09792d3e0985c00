/*
 * Moves and hides browser windows through Browser.setWindowBounds; park_window issues its steps
 * through set_window_bounds, and a failed answer goes to on_error when there is one.
 */
#include "platform/web_view/window_parking.h"

namespace quelto::platform {

void set_window_bounds(DevToolsClient& client, long long window_id, DevToolsClient::Json bounds,
                       const std::function<void(std::string)>& on_error) {
  client.call("Browser.setWindowBounds", {{"windowId", window_id}, {"bounds", std::move(bounds)}}, "",
              [on_error](auto answer) {
                if (!answer && on_error) on_error("Browser.setWindowBounds: " + answer.error());
              });
}

void park_window(DevToolsClient& client, long long window_id, bool window_manager,
                 const std::function<void(std::string)>& on_error) {
  constexpr int far_away = -32000;
  // The move goes first and as its own call, because the protocol does not accept a position
  // together with the minimized state.
  if (!window_manager)
    set_window_bounds(client, window_id, {{"windowState", "normal"}, {"left", far_away}, {"top", far_away}}, on_error);
  set_window_bounds(client, window_id, {{"windowState", "minimized"}}, on_error);
}

}  // namespace quelto::platform
