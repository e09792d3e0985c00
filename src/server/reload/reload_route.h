#pragma once
// POST /_reload (F5 in a page): the tab of the "x-quelto-tab" header renders its document again;
// a blank tab is left as it is.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

Handler reload_handler(std::shared_ptr<AppState> state, Runtime& runtime);

}  // namespace quelto
