#pragma once
// The router of the welcome and settings window: its page, the page's assets and actions.
#include <functional>
#include <string>

#include "runtime/runtime.h"
#include "server/router.h"
#include "server/welcome/welcome_action.h"
#include "server/welcome/welcome_page.h"

namespace quelto {

struct WelcomeServices {
  std::function<AssociationView()> association;  // asked for every page
  AssociationActions actions;
  std::function<bool()> tabs_enabled;
};

Router build_welcome_router(const WelcomeServices& services, const std::string& token, Runtime& runtime);

// The page's style sheet, its script and its association actions, which the main router also
// carries for the welcome dialog.
void bind_welcome_page_routes(Router& router, const AssociationActions& actions, Runtime& runtime);

}  // namespace quelto
