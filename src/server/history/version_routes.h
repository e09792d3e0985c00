#pragma once
// The six /_versions/* routes: list, checkpoint, content, note, hide and restore of the version
// history of the tab's document. They always answer 200 with JSON.
#include <functional>
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"
#include "version_store/version_store.h"

namespace quelto {

// The store the routes use; the process's own unless a test hands in another.
using VersionStoreAccess = std::function<VersionStore&()>;

void bind_version_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime,
                         VersionStoreAccess store = history_store);

}  // namespace quelto
