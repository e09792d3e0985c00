#pragma once
// The main router: every route of the table, with the handlers built so far bound to it.
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

Router build_router(const std::shared_ptr<AppState>& state, Runtime& runtime);

// The one list of main-table routes whose handlers belong to modules not built yet: they answer 501.
// A module that binds its handlers takes its routes off this list.
std::span<const std::pair<std::string_view, std::string_view>> unbound_routes();

}  // namespace quelto
