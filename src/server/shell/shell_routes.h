#pragma once
// The routes of the page chrome: the window title, the welcome dialog, the logo and icon and the
// on-demand scripts.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

// GET /_title: {"title","maximized"} for the tab of the "x-quelto-tab" header, else the active tab.
Handler title_handler(std::shared_ptr<AppState> state);

// GET /welcome-dialog: the dialog page for the tab of the `tab` query parameter.
Handler welcome_dialog_handler(std::shared_ptr<AppState> state);

// The main router's routes of this module; those that read files run on the blocking pool.
void bind_shell_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime);

}  // namespace quelto
