#pragma once
// A route that answers from the program's state and the request alone: the reading function is all
// a route module writes, the binding is this one.
#include <memory>

#include "app_state/app_state.h"
#include "server/router.h"

namespace quelto {

using StateRead = Response (*)(const AppState& state, const Request& request);

// The handler that answers `read(*state, request)`; wrap it in `on_blocking_pool` when `read` blocks.
inline Handler state_read(std::shared_ptr<AppState> state, StateRead read) {
  return [state = std::move(state), read](Request&& request, Reply reply) { reply(read(*state, request)); };
}

}  // namespace quelto
