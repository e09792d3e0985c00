#pragma once
// POST /_ext/api: the operation named by `op`, always answered 200 with `ok` telling success.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

Handler ext_api_handler(std::shared_ptr<AppState> state, Runtime& runtime);

}  // namespace quelto
