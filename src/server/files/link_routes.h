#pragma once
// Where the page's links lead, and the documents its dialogs and wiki links create: /_mdlink,
// /_filelink, /_mdlink/current, /_nav/state, /_newmd and /_wikilink. The tab is the one the
// "x-quelto-tab" header names, else the active tab; nothing here opens a tab.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

void bind_link_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime);

}  // namespace quelto
