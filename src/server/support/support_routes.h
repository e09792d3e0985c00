#pragma once
// The support library's routes: update check, installer download and status, tools menu, feedback.
#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

// Requests that wait on the network run as the runtime's long waits; those that only touch
// local files (status, notices, acknowledgements, starting a download) on the blocking pool.
void bind_support_routes(Router& router, Runtime& runtime);

}  // namespace quelto
