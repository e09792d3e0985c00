#pragma once
// POST /_open-source: opens the tab's document in the external editor at the line holding the
// text the user selected in the page.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

// Runs on the blocking pool: reading the document and probing editors may take seconds.
void bind_open_source_route(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime);

}  // namespace quelto
