#pragma once
// Files a document shows from the disk: images named relative to it (GET /*path) and image
// references the renderer rewrote (GET /_img). Both answer an empty 404 on every failure, and serve
// with "content-security-policy: sandbox" and nosniff so that an SVG never runs script in our origin.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

void bind_resource_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime);

}  // namespace quelto
