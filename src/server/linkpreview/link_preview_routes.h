#pragma once
// The hover cards of links: GET /_linkpreview/file for local links and GET /_linkpreview/web for
// web pages.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

void bind_link_preview_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime);

}  // namespace quelto
