#pragma once
// GET /: the page of one tab, or, while the tab still renders, the loading page; with "probe", only
// whether the tab is rendered.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

Handler index_handler(std::shared_ptr<AppState> state, Runtime& runtime);

}  // namespace quelto
