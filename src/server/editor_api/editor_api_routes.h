#pragma once
// The editing routes of a tab's document: read it, save it, render edited text, bring a stale page
// up to date, the snippet map, pasted files and the task-box toggle.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

void bind_editor_api_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime);

}  // namespace quelto
