#pragma once
// The settings panel's routes: saving UI settings, the switch actions, the status the panel shows,
// the interface language, the page-side translation script and unbinding the .md association.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

// The document pages' router.
void bind_settings_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime);

// The welcome and settings window's router: the same status, action, language and translation
// routes; a language change there tells no tabs, since that window has none.
void bind_settings_window_routes(Router& router, Runtime& runtime);

}  // namespace quelto
