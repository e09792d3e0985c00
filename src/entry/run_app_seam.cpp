/*
 * Forwards the request to run_app and returns its result unchanged.
 */
#include "entry/run_app_seam.h"

#include "shell/run_app.h"

namespace quelto {

AppResult call_run_app(const RunRequest& request) { return run_app(request); }

}  // namespace quelto
