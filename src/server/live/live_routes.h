#pragma once
// The live channel between an outside text editor's plug-in and the preview: the editor pushes its
// unsaved text and its cursor line, the reading page reports clicks and selections back.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

void bind_live_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime);

}  // namespace quelto
