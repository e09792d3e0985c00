#pragma once
// The routes behind the sidebar's history and favourites: GET /_library, POST /_favorite,
// POST /_history/remove and POST /_history/clear. Each change tells every tab "library-changed";
// a change that could not be saved answers 500 {"ok":false,"error"}.
#include <memory>

#include "app_state/app_state.h"
#include "server/router.h"
#include "runtime/runtime.h"

namespace quelto {

// The four routes, on the blocking pool: each reads and may write library.json.
void bind_library_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime);

}  // namespace quelto
