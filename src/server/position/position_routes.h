#pragma once
// GET and POST /_position: the reading position of a document, kept in the library so that every
// instance restores where the user stopped reading.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

void bind_position_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime);

}  // namespace quelto
