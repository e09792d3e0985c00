#pragma once
// The extension host's routes: POST /_ext/api, every operation of the settings panel and of the
// page-side SDK; GET /_ext/store, the store's list; and GET /_ext/:id/*file, the extensions' own files.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

void bind_ext_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime);

}  // namespace quelto
