#pragma once
// The routes through which the page and other processes see and steer this window's tabs. They only
// post events; the event loop does the work.
#include <filesystem>
#include <functional>
#include <memory>

#include "app_state/app_state.h"
#include "server/router.h"

namespace quelto {

// Takes a document for this process: false when another process holds it.
using ClaimDocument = std::function<bool(const std::filesystem::path&)>;

// GET /_tabs: every tab in order, the current one and whether tabs are on.
Handler list_tabs(std::shared_ptr<AppState> state);
// POST /_tabs/open: shows the tab with the document, or opens it when this process may take it.
Handler tabs_open_handler(std::shared_ptr<AppState> state, ClaimDocument claim);
// POST /_tabs/activate: shows the tab with the document; 404 when no tab has it.
Handler tabs_activate_handler(std::shared_ptr<AppState> state);
// POST /_locate: the current tab scrolls to the line.
Handler locate_handler(std::shared_ptr<AppState> state);

void bind_tab_routes(Router& router, const std::shared_ptr<AppState>& state, ClaimDocument claim);

}  // namespace quelto
